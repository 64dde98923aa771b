// The stage file's stages, the tile map of the current one, and its drawing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/sprite_set.h"
#include "platform/decimal.h"
#include "platform/platform.h"

namespace kelpo {

using TileCode = std::int16_t;  // 0 empty, 1..9 solid

inline constexpr int stage_columns = 16;
inline constexpr int stage_rows = 10;
inline constexpr int stage_cells = stage_columns * stage_rows;
inline constexpr int stage_file_number = 1;
// The highest stage number a game can reach: its count is a 16-bit number.
inline constexpr int highest_stage = int16_highest;
// The stage file the game opens, a DOS name in the data folder.
inline constexpr const char* stage_file_name = "ind\\kelpo.stg";

// Cells 1..160, row by row from the top-left: cell = 16 * (row - 1) + column.
struct StageMap {
  std::array<TileCode, stage_cells + 1> cells{};  // [0] unused
  TileCode& operator[](int cell) { return cells.at(static_cast<std::size_t>(cell)); }
  TileCode operator[](int cell) const { return cells.at(static_cast<std::size_t>(cell)); }
};

// What the stage reader keeps for the whole run.
struct Stage {
  StageMap map;
  std::int16_t start_x = 0;
  std::int16_t start_y = 0;
  std::string stage_line;  // the line last read from the stage file, kept across games
  std::string name;        // the stage's name: the rest of its "[ STG" line
};

// The name a "[ STG" line gives its stage: what follows the number and its "]".
std::string stage_name(std::string_view stage_line);

// The keys that begin the stage file's lines, case counting.
inline constexpr std::string_view header_key = "NSTG";
inline constexpr std::string_view stage_key = "[ STG";
inline constexpr std::string_view start_x_key = "KELPOX";
inline constexpr std::string_view start_y_key = "KELPOY";
// A line shorter than the key never begins with it.
bool begins_with_key(std::string_view line, std::string_view key);

// Reads file number 1 up to its "NSTG" line.
void read_stage_header(Platform& pc, Stage& stage);
// Reads the next stage into stage and puts the hero (x, y) at its start;
// false when the file holds no further stage.
bool read_stage(Platform& pc, Stage& stage, std::int16_t& x, std::int16_t& y);
// How many stages a game finds in the stage file open as file number 1,
// read as the game reads them, counting no further than most.
int count_stages(Platform& pc, int most);
// The value of a text as the stage file's numbers are read.
std::int16_t text_value(std::string_view text);

void draw_stage(Platform& pc, const StageMap& map, const SpriteSet& sprites);

}  // namespace kelpo
