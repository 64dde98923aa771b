// A stage file read as the game reads it, and every problem found on the way:
// what stops or breaks play (errors) and what plays but is almost surely a
// mistake (warnings), each with its line and stage.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelpo::stage_tools {

struct Problem {
  int line = 0;   // as an editor counts them, from 1
  int stage = 0;  // from 1
  bool error = false;
  std::string text;
  bool operator==(const Problem&) const = default;
};

struct WayCheck;

// Throws std::runtime_error when the file cannot be read at all.
std::vector<Problem> check_stage_file(const std::filesystem::path& file);
// The same, with the ways looked for by ways.hand; ways tells what the
// stages' ways came to.
std::vector<Problem> check_stage_file(const std::filesystem::path& file, WayCheck& ways);

// "FILE:LINE: stage N: error: text"
std::string problem_line(const std::string& file, const Problem& problem);

}  // namespace kelpo::stage_tools
