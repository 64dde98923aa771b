// The stage checker (kelpo-stage check) on any bytes: it reads the file as
// the game does and looks for each stage's way, and must say what is wrong
// with any file it is given without failing itself.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "stage/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each stage's way is looked for, which takes its time: a few stages a
  // file keep the runs many (the stage reader's target takes long files).
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int stages = 0;
  for (std::size_t at = text.find("[ STG"); at != std::string_view::npos; at = text.find("[ STG", at + 1)) {
    if (++stages > 3) return 0;
  }
  // The checker reads a file, as the tool is given one: this process's own.
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kelpo-fuzz-check-" + std::to_string(::getpid()) + ".stg");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    for (const auto& problem : kelpo::stage_tools::check_stage_file(file)) {
      if (problem.text.empty() || problem.line < 1) std::abort();
      (void)kelpo::stage_tools::problem_line(file.string(), problem);
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
