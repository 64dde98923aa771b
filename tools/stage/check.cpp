#include "check.h"

#include "platform/read_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

#include "play.h"
#include "check_ways.h"
#include "solver.h"

namespace kelpo::stage_tools {

namespace {

constexpr std::size_t grid_line_length = 17;  // a border character and 16 cells
constexpr std::string_view all_keys[] = {header_key, stage_key, start_x_key, start_y_key};

struct LineRead {
  std::size_t offset = 0;
  std::string text;
};

bool grid_like(const std::string& line) {
  if (line.size() < grid_line_length) return false;
  return std::all_of(line.begin() + 1, line.begin() + grid_line_length,
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A key in the wrong letter case: the game skips the line.
std::string_view miscased_key(const std::string& line) {
  for (const std::string_view key : all_keys) {
    if (line.size() < key.size() || begins_with_key(line, key)) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(line[i])) == static_cast<unsigned char>(key[i]);
    }
    if (same) return key;
  }
  return {};
}

// Whether the text of a start line from character 8 on begins with a number,
// as the game reads it: else it reads as 0.
bool starts_with_number(const std::string& line) {
  std::size_t i = 7;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  if (i < line.size() && line[i] == '.') ++i;
  return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

std::string in_quotes(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

// A line as a message quotes it: its start, when it is long.
std::string quoted_line(const std::string& line) {
  constexpr std::size_t most = 40;
  return in_quotes(line.size() <= most ? line : line.substr(0, most) + "...");
}

std::string plural(std::size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A line written as a grid row, a damaged one too (short, or with a letter):
// most of its characters 2 to 17 are digits, none is a blank (as in prose
// with figures), and it begins with no key.
bool row_like(const std::string& line) {
  for (const std::string_view key : all_keys) {
    if (begins_with_key(line, key)) return false;
  }
  const std::size_t end = std::min(line.size(), grid_line_length);
  if (end < 2) return false;
  if (std::any_of(line.begin() + 1, line.begin() + static_cast<long>(end), [](char c) { return c == ' ' || c == '\t'; })) {
    return false;
  }
  const auto digits = static_cast<std::size_t>(
      std::count_if(line.begin() + 1, line.begin() + static_cast<long>(end), [](char c) { return c >= '0' && c <= '9'; }));
  return digits >= 4 && 2 * digits > end - 1;
}

constexpr const char* too_long_text =
    "this line is longer than 32767 characters: the game stops with \"String too long\"";

class Checker {
 public:
  explicit Checker(const std::vector<std::uint8_t>& data) : data_(data) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      if (data[i] == '\r' || data[i] == '\n') line_starts_.push_back(i + 1);
    }
    if (line_starts_.size() > 1 && line_starts_.back() == data.size()) line_starts_.pop_back();
  }

  int line_at(std::size_t offset) const {
    return static_cast<int>(std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) - line_starts_.begin());
  }
  int last_line() const { return static_cast<int>(line_starts_.size()); }

  // Up to most lines from offset on, split as the game's read_line splits them.
  std::vector<LineRead> lines_from(std::size_t offset, std::size_t most) const {
    std::vector<LineRead> ahead;
    while (offset < data_.size() && ahead.size() < most) {
      LineRead line{offset, {}};
      while (offset < data_.size() && data_[offset] != '\r') {
        if (data_[offset] != 0) line.text += static_cast<char>(data_[offset]);
        ++offset;
      }
      if (offset < data_.size()) ++offset;
      if (offset < data_.size() && data_[offset] == '\n') ++offset;
      ahead.push_back(std::move(line));
    }
    return ahead;
  }

  void add(int line, int stage, bool error, std::string text) {
    problems.push_back(Problem{line, stage, error, std::move(text)});
  }

  void check_line_ends() {
    std::size_t crlf = 0;
    std::size_t lf_alone = 0;
    std::size_t first_lf = 0;
    for (std::size_t i = 0; i < data_.size(); ++i) {
      if (data_[i] != '\n') continue;
      if (i > 0 && data_[i - 1] == '\r') {
        ++crlf;
      } else if (lf_alone++ == 0) {
        first_lf = i;
      }
    }
    if (lf_alone == 0) return;
    if (crlf == 0) {
      add(1, 1, false,
          "the lines end in LF alone: the game reads lines that end in CR LF, and sees this file as one line");
    } else {
      add(line_at(first_lf), stage_at(line_at(first_lf)), false,
          "this line ends in LF alone, not CR LF: the game reads it together with the next line (" +
              std::to_string(lf_alone) + " line" + (lf_alone == 1 ? "" : "s") + " like it)");
    }
  }

  // The stage whose reading took in the line.
  int stage_at(int line) const {
    int stage = 1;
    for (const auto& [first_line, number] : stage_starts) {
      if (first_line <= line) stage = number;
    }
    return stage;
  }

  std::vector<Problem> problems;
  std::vector<std::pair<int, int>> stage_starts;  // first line read for it, stage number

 private:
  const std::vector<std::uint8_t>& data_;
  std::vector<std::size_t> line_starts_;
};

struct KeyLines {
  std::optional<std::size_t> stage, start_x, start_y;
};

// Where the searches of read_stage found their lines among those read, the
// line in hand at its start included.
KeyLines find_key_lines(const std::vector<LineRead>& lines, std::size_t first) {
  KeyLines found;
  std::size_t i = first > 0 ? first - 1 : 0;
  const auto search = [&](std::string_view key) -> std::optional<std::size_t> {
    while (i < lines.size() && !begins_with_key(lines[i].text, key)) ++i;
    if (i == lines.size()) return std::nullopt;
    return i;
  };
  found.stage = search(stage_key);
  if (found.stage) found.start_x = search(start_x_key);
  if (found.start_x) found.start_y = search(start_y_key);
  return found;
}

// A stage's key line missing: the game's search for it runs on into the
// next stage. Its text lacks the count of stages the file plays as, known
// only at the end.
std::optional<Problem> key_line_taken_from_next(const std::vector<LineRead>& lines, std::size_t first,
                                                const KeyLines& keys, int stage, const Checker& check) {
  const auto line_of = [&](std::size_t index) { return check.line_at(lines[index].offset); };
  const auto find = [&](std::size_t from, std::size_t to, auto begins) -> std::optional<std::size_t> {
    for (std::size_t i = from; i < to && i < lines.size(); ++i) {
      if (begins(lines[i].text)) return i;
    }
    return std::nullopt;
  };
  const auto is_stage_line = [](const std::string& text) { return begins_with_key(text, stage_key); };
  const auto is_start_line = [](const std::string& text) {
    return begins_with_key(text, start_x_key) || begins_with_key(text, start_y_key);
  };
  const std::string next = std::to_string(stage + 1);
  const auto taken = [&](std::size_t found_after, std::string_view key, std::size_t stage_line) {
    return Problem{line_of(found_after), stage, true,
                   "stage " + std::to_string(stage) + " has no " + std::string(key) + " line before stage " + next +
                       "'s " + in_quotes(stage_key) + " line (line " + std::to_string(line_of(stage_line)) +
                       "): the game takes stage " + next + "'s start and grid for stage " + std::to_string(stage)};
  };
  if (!keys.stage) {
    // The search for the stage line ran to the end of the file.
    if (const auto start = find(first, lines.size(), is_start_line)) {
      return Problem{line_of(*start), stage, true,
                     "stage " + std::to_string(stage) + " has no " + in_quotes(stage_key) + " line before its " +
                         lines[*start].text.substr(0, start_x_key.size()) +
                         " line: the game passes over the stage and finds no further one"};
    }
    return std::nullopt;
  }
  if (const auto start = find(first, *keys.stage, is_start_line)) {
    return Problem{line_of(*start), stage, true,
                   "stage " + std::to_string(stage) + " has no " + in_quotes(stage_key) + " line before its " +
                       lines[*start].text.substr(0, start_x_key.size()) +
                       " line: the game passes over it to the next " + in_quotes(stage_key) + " line (line " +
                       std::to_string(line_of(*keys.stage)) + ") and takes that stage for stage " +
                       std::to_string(stage)};
  }
  if (!keys.start_x || !keys.start_y) return std::nullopt;
  if (const auto passed = find(*keys.stage + 1, *keys.start_x, is_stage_line)) {
    return taken(*keys.stage, start_x_key, *passed);
  }
  if (const auto passed = find(*keys.start_x + 1, *keys.start_y, is_stage_line)) {
    return taken(*keys.start_x, start_y_key, *passed);
  }
  return std::nullopt;
}

// The grid as written: fewer or more than 10 rows before the next line that
// is not a row. rows are the 10 lines read as the grid and those after them.
std::optional<Problem> grid_count_problem(const std::vector<LineRead>& rows, int stage, const Checker& check) {
  std::size_t stray = 0;
  while (stray < stage_rows && !row_like(rows[stray].text)) ++stray;
  if (stray == stage_rows) stray = 0;
  std::size_t count = 0;
  while (stray + count < rows.size() && row_like(rows[stray + count].text)) ++count;
  if (count == stage_rows) return std::nullopt;
  const auto line_of = [&](std::size_t index) { return check.line_at(rows[index].offset); };
  const std::string head = "stage " + std::to_string(stage) + " has " + plural(count, "grid line") +
                           ", not 10: the game reads the 10 lines after its " + std::string(start_y_key) +
                           " line as the grid";
  if (count > stage_rows) {
    return Problem{line_of(stray), stage, true,
                   head + " and passes over the rest, from line " + std::to_string(line_of(stage_rows)) + " on"};
  }
  // The lines read as rows that are none: those before the rows, else those after them.
  const auto read_as = [&](std::size_t from, std::size_t to) {
    if (from == to) {
      const std::string row = from + 1 == stage_rows ? "bottom row" : from == 0 ? "top row" : "row " + std::to_string(from + 1);
      return "line " + std::to_string(line_of(from)) + " (" + quoted_line(rows[from].text) + ") is read as its " + row;
    }
    return "lines " + std::to_string(line_of(from)) + " to " + std::to_string(line_of(to)) + " are read as its rows " +
           std::to_string(from + 1) + " to " + std::to_string(to + 1);
  };
  const std::string what = stray > 0 ? read_as(0, stray - 1) : read_as(count, stage_rows - 1);
  return Problem{line_of(count == 0 ? 0 : stray), stage, true, head + ", so " + what};
}

// The file's text as the game sees it: up to its first 1Ah.
std::vector<std::uint8_t> text_bytes(const std::filesystem::path& file) {
  const std::string text = read_file_text(file, stage_file_limit);
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.erase(std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1a}), bytes.end());
  return bytes;
}

// A stage file read by the game's reader on a PC of its own, every line
// that its reads took in kept in order, and what the reading came to.
struct FileCheck {
  FileCheck(std::vector<std::uint8_t> bytes, WayCheck& way_check)
      : text(std::move(bytes)), check(text), ways(way_check) {}
  FileCheck(const FileCheck&) = delete;
  FileCheck& operator=(const FileCheck&) = delete;

  int line_of(std::size_t index) const { return check.line_at(lines[index].offset); }
  // The line a read stopped in: where the file's read position is.
  int line_being_read() const {
    return check.line_at(static_cast<std::size_t>(rig.pc.files.open.at(stage_file_number).position));
  }

  std::vector<std::uint8_t> text;  // first: check reads it
  Checker check;
  WayCheck& ways;
  PlayRig rig;
  std::vector<LineRead> lines;
  int count = 0;                  // stages read
  std::vector<Problem> plays_as;  // their texts end with the count of stages the file plays as
  bool grid_broken = false;       // the stage before had no 10 grid rows: what its search meets follows from it
};

// Opens the file as the game's stage file, its lines kept as they are read.
void open_for_check(FileCheck& f, const std::filesystem::path& file) {
  f.rig.pc.files.on_line_read = [&lines = f.lines](int number, std::size_t offset, const std::string& text) {
    if (number == stage_file_number) lines.push_back(LineRead{offset, text});
  };
  open_stage_text(f.rig, file);
}

// The lines a search passed over: a key in the wrong letter case among them.
void check_skipped(FileCheck& f, std::size_t from, std::size_t to, int stage) {
  for (std::size_t i = from; i < to; ++i) {
    const std::string& text = f.lines[i].text;
    if (const std::string_view key = miscased_key(text); !key.empty()) {
      f.check.add(f.line_of(i), stage, false,
                  "this line begins with " + in_quotes(text.substr(0, key.size())) + ", not " + in_quotes(key) +
                      ": keys are upper case, so the game skips it");
    }
  }
}

// The search for the header; false when the game stops in it.
bool check_header(FileCheck& f) {
  bool header = true;
  try {
    read_stage_header(f.rig.pc, f.rig.game.stage);
  } catch (const GameError& e) {
    header = false;
    if (e.code == ErrorCode::StringTooLong) {
      f.check.add(f.line_being_read(), 1, true, too_long_text);
    } else {
      f.check.add(f.check.last_line(), 1, true,
                  "no line begins with " + in_quotes(header_key) +
                      ", the header: the game stops with \"Input past end of file\"");
    }
  }
  check_skipped(f, 0, header ? f.lines.size() - 1 : f.lines.size(), 1);
  return header;
}

// A stage's reading that stopped the game: where and why.
void report_stop(FileCheck& f, const GameError& e, std::size_t first, int stage, bool after_broken_grid) {
  const KeyLines keys = find_key_lines(f.lines, first);
  check_skipped(f, first, f.lines.size(), stage);
  const bool past_end = e.code == ErrorCode::InputPastEndOfFile;
  if (past_end && !keys.stage && f.count == 0) {
    f.check.add(f.line_of(first - 1), 1, true,
                "the file ends right after its header, with no stage: the game stops with "
                "\"Input past end of file\"");
  } else if (past_end && !keys.stage) {
    if (!after_broken_grid) {
      f.check.add(f.line_of(first - 1), f.count, true,
                  "no line after the last stage's grid: after the last stage the game stops with "
                  "\"Input past end of file\" instead of the victory");
    }
  } else if (past_end && !keys.start_x) {
    f.check.add(f.line_of(*keys.stage), stage, true,
                "the file ends before this stage's " + in_quotes(start_x_key) + " line: the game stops here");
  } else if (past_end && !keys.start_y) {
    f.check.add(f.line_of(*keys.start_x), stage, true,
                "the file ends before this stage's " + in_quotes(start_y_key) + " line: the game stops here");
  } else if (past_end) {
    const std::size_t rows = f.lines.size() - *keys.start_y - 1;
    f.check.add(f.check.last_line(), stage, true,
                "the file ends inside this stage's grid, after " + std::to_string(rows) +
                    " of its 10 rows: the game stops with \"Input past end of file\"");
  } else if (e.code == ErrorCode::IllegalFunctionCall) {
    f.check.add(f.line_of(f.lines.size() - 1), stage, true,
                "a start line of the key alone, with no number: the game stops with \"Illegal function call\"");
  } else if (e.code == ErrorCode::Overflow) {
    f.check.add(f.line_of(f.lines.size() - 1), stage, true,
                "the start number does not fit in -32768 to 32767: the game stops with \"Overflow\"");
  } else if (e.code == ErrorCode::StringTooLong) {
    f.check.add(f.line_being_read(), stage, true, too_long_text);
  } else {
    f.check.add(f.lines.empty() ? 1 : f.line_of(f.lines.size() - 1), stage, true,
                "the game stops with " + in_quotes(e.message));
  }
}

// The reading that found no further stage: what the file's end looks like.
void report_end(FileCheck& f, std::size_t first, int stage, bool after_broken_grid) {
  check_skipped(f, first, f.lines.size(), stage);
  if (const auto lost = key_line_taken_from_next(f.lines, first, KeyLines{}, stage, f.check);
      lost && !after_broken_grid) {
    f.plays_as.push_back(*lost);
  }
  if (f.lines.size() > first && begins_with_key(f.lines.back().text, stage_key)) {
    f.check.add(f.line_of(f.lines.size() - 1), stage, false,
                "a stage line as the file's last line is no stage: the game takes it for the end");
  } else if (f.count == 0) {
    f.check.add(f.check.last_line(), stage, true, "the file holds no stage: the game goes straight to the victory");
  }
}

// The grid's rows as written, against the 10 that the game reads; true when
// they are not 10.
bool check_grid_count(FileCheck& f, std::size_t grid_first, int stage) {
  std::vector<LineRead> rows(f.lines.begin() + static_cast<long>(grid_first), f.lines.end());
  const auto position = static_cast<std::size_t>(f.rig.pc.files.open.at(stage_file_number).position);
  for (LineRead& ahead : f.check.lines_from(position, stage_rows + 2)) rows.push_back(std::move(ahead));
  const auto problem = grid_count_problem(rows, stage, f.check);
  if (problem) f.check.problems.push_back(*problem);
  return problem.has_value();
}

bool start_on_screen(const Stage& stage) {
  return stage.start_x >= hero_leftmost_x && stage.start_x <= hero_rightmost_x && stage.start_y >= 0 &&
         stage.start_y <= 180;
}

// The start lines: their numbers as the game reads them, and the start on
// the screen and on the grid.
void check_start_lines(FileCheck& f, const KeyLines& keys, int stage) {
  const int x = f.rig.game.stage.start_x;
  const int y = f.rig.game.stage.start_y;
  const int x_line = f.line_of(*keys.start_x);
  const int y_line = f.line_of(*keys.start_y);
  for (const std::size_t key_line : {*keys.start_x, *keys.start_y}) {
    if (!starts_with_number(f.lines[key_line].text)) {
      f.check.add(f.line_of(key_line), stage, false,
                  "no number from character 8 on (the key, one separator, then the number): it reads as 0");
    }
  }
  if (x < hero_leftmost_x || x > hero_rightmost_x) {
    f.check.add(x_line, stage, true,
                "start x = " + std::to_string(x) +
                    " puts the hero off the screen (0 to 300): the game stops with \"Illegal function call\"");
  } else if (x % 20 != 0) {
    f.check.add(x_line, stage, false, "start x = " + std::to_string(x) + " is not on the 20-pixel grid");
  }
  if (y < 0 || y > 180) {
    f.check.add(y_line, stage, true,
                "start y = " + std::to_string(y) +
                    " puts the hero off the screen (0 to 180): the game stops with \"Illegal function call\"");
  } else if (y % 20 != 0) {
    f.check.add(y_line, stage, false, "start y = " + std::to_string(y) + " is not on the 20-pixel grid");
  }
}

// Where a start on the screen puts the hero: in a solid cell, or in the
// bottom row.
void check_start_cell(FileCheck& f, int y_line, int stage) {
  const int x = f.rig.game.stage.start_x;
  const int y = f.rig.game.stage.start_y;
  const auto solid_under = [&]() -> std::optional<std::pair<int, int>> {
    for (int row = y / 20; row <= (y + 19) / 20 && row < stage_rows; ++row) {
      for (int column = x / 20; column <= (x + 19) / 20 && column < stage_columns; ++column) {
        if (f.rig.game.stage.map[16 * row + column + 1] != 0) return std::pair{row + 1, column + 1};
      }
    }
    return std::nullopt;
  }();
  if (solid_under) {
    f.check.add(y_line, stage, false,
                "the start puts the hero inside a solid cell (row " + std::to_string(solid_under->first) +
                    ", column " + std::to_string(solid_under->second) + ")");
  }
  if (y > 160) {
    f.check.add(y_line, stage, false,
                "start y = " + std::to_string(y) + " is in the bottom row, where the hero is lost at once");
  }
}

// The 10 lines read as the grid: lines before the grid proper, rows too
// short, and characters that are no digit.
void check_grid_rows(FileCheck& f, std::size_t grid_first, int stage) {
  // Lines before the grid proper are read as its first rows.
  std::size_t stray = 0;
  while (stray < stage_rows && !grid_like(f.lines[grid_first + stray].text)) ++stray;
  const bool shifted = stray > 0 && stray < stage_rows &&
                       std::all_of(f.lines.begin() + static_cast<long>(grid_first + stray), f.lines.end(),
                                   [](const LineRead& l) { return grid_like(l.text); });
  if (shifted) {
    f.check.add(f.line_of(grid_first), stage, false,
                std::to_string(stray) + " line" + (stray == 1 ? "" : "s") + " between the " + in_quotes(start_y_key) +
                    " line and the grid: the game reads the 10 lines after it as the grid, so the grid's last " +
                    std::to_string(stray) + " row" + (stray == 1 ? " is" : "s are") + " not read");
  }
  for (std::size_t r = shifted ? stray : 0; r < stage_rows; ++r) {
    const std::string& row = f.lines[grid_first + r].text;
    const std::string where = "grid row " + std::to_string(r + 1);
    if (row.size() < grid_line_length) {
      const std::size_t columns = row.empty() ? 0 : row.size() - 1;
      f.check.add(f.line_of(grid_first + r), stage, false,
                  where + " is " + std::to_string(row.size()) + " characters long, not 17: " +
                      (columns + 1 == stage_columns ? std::string("column 16 is")
                                                    : "columns " + std::to_string(columns + 1) + " to 16 are") +
                      " read as empty");
      continue;
    }
    for (std::size_t k = 1; k < grid_line_length; ++k) {
      if (row[k] < '0' || row[k] > '9') {
        f.check.add(f.line_of(grid_first + r), stage, false,
                    where + " holds " + in_quotes(row.substr(k, 1)) + " in column " + std::to_string(k) +
                        ", not a digit: it is read as empty");
        break;
      }
    }
  }
}

// A stage the game read: its lines, its start, its grid and its ways.
void check_stage(FileCheck& f, std::size_t first, int stage, bool after_broken_grid) {
  const KeyLines keys = find_key_lines(f.lines, first);
  const std::size_t grid_first = f.lines.size() - stage_rows;
  check_skipped(f, first, grid_first, stage);
  if (const auto taken = key_line_taken_from_next(f.lines, first, keys, stage, f.check); taken && !after_broken_grid) {
    f.plays_as.push_back(*taken);
  }
  const bool grid_miscounted = check_grid_count(f, grid_first, stage);
  check_start_lines(f, keys, stage);
  if (grid_miscounted) {
    // What the game makes of a grid with rows too few or too many follows from that.
    f.ways.carried = HeroSpot{};
    f.ways.entry_ms = 0.0;
    f.grid_broken = true;
    return;
  }
  const bool on_screen = start_on_screen(f.rig.game.stage);
  if (on_screen) check_start_cell(f, f.line_of(*keys.start_y), stage);
  check_grid_rows(f, grid_first, stage);
  if (on_screen) {
    check_stage_ways(f.rig, f.rig.game.stage.start_x, f.rig.game.stage.start_y, stage, f.line_of(*keys.stage), f.ways,
                     f.check.problems);
  }
}

// Reads the next stage as the game does and checks it; false when the
// reading ends there (the file's end, or a stop).
bool read_and_check_stage(FileCheck& f) {
  const int stage = f.count + 1;
  const std::size_t first = f.lines.size();
  const bool after_broken_grid = std::exchange(f.grid_broken, false);
  bool got = false;
  try {
    got = next_stage(f.rig);
  } catch (const GameError& e) {
    report_stop(f, e, first, stage, after_broken_grid);
    return false;
  }
  if (first < f.lines.size()) f.check.stage_starts.emplace_back(f.line_of(first), stage);
  if (!got) {
    report_end(f, first, stage, after_broken_grid);
    return false;
  }
  ++f.count;
  check_stage(f, first, stage, after_broken_grid);
  return true;
}

// The problems in the order of their lines, those that tell how many stages
// the file plays as completed now that it is known, and the line ends'.
std::vector<Problem> report(FileCheck& f) {
  for (Problem& problem : f.plays_as) {
    problem.text += ", and the file plays as " + plural(static_cast<std::size_t>(f.count), "stage");
    f.check.problems.push_back(std::move(problem));
  }
  f.check.check_line_ends();
  std::stable_sort(f.check.problems.begin(), f.check.problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  return std::move(f.check.problems);
}

}  // namespace

std::vector<Problem> check_stage_file(const std::filesystem::path& file) {
  WayCheck ways;
  return check_stage_file(file, ways);
}

std::vector<Problem> check_stage_file(const std::filesystem::path& file, WayCheck& ways) {
  FileCheck f(text_bytes(file), ways);
  open_for_check(f, file);
  f.check.stage_starts.emplace_back(1, 1);
  if (check_header(f)) {
    while (read_and_check_stage(f)) {
    }
  }
  return report(f);
}

std::string problem_line(const std::string& file, const Problem& problem) {
  return file + ":" + std::to_string(problem.line) + ": stage " + std::to_string(problem.stage) + ": " +
         (problem.error ? "error: " : "warning: ") + problem.text;
}

}  // namespace kelpo::stage_tools
