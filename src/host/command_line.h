// kelpo's command line: its options, their checks, and the usage text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

extern const std::string_view usage_text;

// A bad command line: one line on stderr, status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> stages_file;
  bool fullscreen = false;
  int scale = 0;
  std::optional<std::filesystem::path> config;
  std::optional<std::string> record;
  std::optional<std::string> replay;
  std::optional<std::string> script;
  std::optional<std::string> trace;
  std::optional<std::string> shots;
  std::optional<std::uint32_t> start_tick;
  std::optional<double> until;
  int first_stage = 1;
};

// The options of these arguments (the program's name left out). Throws
// UsageError for anything it does not take.
Options parse_options(const std::vector<std::string_view>& args);

}  // namespace kelpo
