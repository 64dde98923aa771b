// The settings file reader on any text.
#include <string_view>

#include "host/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelpo::parse_settings(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
