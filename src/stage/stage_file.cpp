// The stage file: a preamble, the "NSTG" header, then for each stage its
// "[ STG" line, its "KELPOX" and "KELPOY" start lines and ten grid lines.
#include <cmath>

#include "platform/decimal.h"
#include "stage/stage.h"

namespace kelpo {

namespace {

// The number of a start line begins after the key and one separator.
constexpr std::size_t start_number_position = 8;

std::string open_stage_file_name(const Platform& pc) {
  const auto it = pc.files.open.find(stage_file_number);
  return it == pc.files.open.end() ? std::string() : shown_name(it->second);
}

double rounded_value(std::string_view text) { return std::nearbyint(basic_val(text)); }

// Reads up to the next line that begins with key. The file ending on the way
// means a stage broken off before its grid: a failure, not a quiet end.
void search_start_line(Platform& pc, Stage& stage, std::string_view key) {
  while (!begins_with_key(stage.stage_line, key)) {
    stage.stage_line = read_line(pc, stage_file_number);
    if (end_of_file(pc, stage_file_number)) {
      throw GameError(ErrorCode::InputPastEndOfFile, open_stage_file_name(pc),
                      "the file ends while the " + std::string(key) + " line is looked for");
    }
  }
}

// A line as an error report quotes it: its start, when it is long.
std::string shown(const std::string& line) {
  constexpr std::size_t most = 40;
  return "'" + (line.size() <= most ? line : line.substr(0, most) + "...") + "'";
}

// The number from character 8 on. A line of the key alone would take that
// text with a negative length, which BASIC refused.
std::int16_t start_value(const Platform& pc, const std::string& line) {
  if (line.size() < start_number_position - 1) {
    throw GameError(ErrorCode::IllegalFunctionCall, open_stage_file_name(pc), "the start line " + shown(line) + " has no number");
  }
  const std::string_view rest =
      line.size() < start_number_position ? std::string_view() : std::string_view(line).substr(start_number_position - 1);
  const double value = rounded_value(rest);
  if (!fits_16_bits(value)) {
    throw GameError(ErrorCode::Overflow, open_stage_file_name(pc), "the start line " + shown(line) + " is outside " + int16_range_text());
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace

bool begins_with_key(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && line.substr(0, key.size()) == key;
}

std::string stage_name(std::string_view stage_line) {
  std::string_view rest = begins_with_key(stage_line, stage_key) ? stage_line.substr(stage_key.size()) : stage_line;
  if (const auto close = rest.find(']'); close != std::string_view::npos) {
    rest = rest.substr(close + 1);
  } else {
    const auto after_number = rest.find_first_not_of(" 0123456789");
    rest = after_number == std::string_view::npos ? std::string_view() : rest.substr(after_number);
  }
  const auto first = rest.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = rest.find_last_not_of(" \t\r\n");
  return std::string(rest.substr(first, last - first + 1));
}

std::int16_t text_value(std::string_view text) {
  const double value = rounded_value(text);
  if (!fits_16_bits(value)) throw GameError(ErrorCode::Overflow, "");
  return static_cast<std::int16_t>(value);
}

void read_stage_header(Platform& pc, Stage& stage) {
  // No end-of-file test: a file without a header runs into the end and stops there.
  while (!begins_with_key(stage.stage_line, header_key)) stage.stage_line = read_line(pc, stage_file_number);
}

bool read_stage(Platform& pc, Stage& stage, std::int16_t& x, std::int16_t& y) {
  // The line in hand is tested first, then a line is read and the end checked:
  // so a stage line that is the file's last line is no stage at all.
  while (!begins_with_key(stage.stage_line, stage_key)) {
    stage.stage_line = read_line(pc, stage_file_number);
    if (end_of_file(pc, stage_file_number)) return false;
  }

  stage.name = stage_name(stage.stage_line);
  search_start_line(pc, stage, start_x_key);
  stage.start_x = start_value(pc, stage.stage_line);
  search_start_line(pc, stage, start_y_key);
  stage.start_y = start_value(pc, stage.stage_line);
  x = stage.start_x;
  y = stage.start_y;

  // The ten lines right after the start y line are the grid, border first.
  int n = 0;
  for (int row = 1; row <= stage_rows; ++row) {
    stage.stage_line = read_line(pc, stage_file_number);
    for (int k = 1; k <= stage_columns; ++k) {
      ++n;
      const auto position = static_cast<std::size_t>(k);  // character k + 1, counted from 1
      const std::string_view cell =
          position < stage.stage_line.size() ? std::string_view(stage.stage_line).substr(position, 1) : std::string_view();
      stage.map[n] = text_value(cell);
    }
  }
  return true;
}

}  // namespace kelpo

namespace kelpo {

int count_stages(Platform& pc, int most) {
  Stage stage;
  std::int16_t x = 0;
  std::int16_t y = 0;
  read_stage_header(pc, stage);
  int count = 0;
  while (count < most && read_stage(pc, stage, x, y)) ++count;
  return count;
}

}  // namespace kelpo
