// kelpo's command line on any arguments: the input's NUL bytes part them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<std::string_view> args(words.begin(), words.end());
  try {
    kelpo::parse_options(args);
  } catch (const kelpo::UsageError&) {
  }
  return 0;
}
