// Sprites and maps built in memory for tests: each 20 x 20 image is filled
// with a colour of its own, so the screen shows which one was drawn where.
#pragma once

#include <initializer_list>
#include <string_view>

#include "gfx/sprite_set.h"
#include "stage/stage.h"

namespace kelpo::testing {

inline constexpr std::uint8_t stand_right_colour = 101;
inline constexpr std::uint8_t walk_right_colour = 102;
inline constexpr std::uint8_t stand_left_colour = 103;
inline constexpr std::uint8_t walk_left_colour = 104;
inline constexpr std::uint8_t air_right_colour = 105;
inline constexpr std::uint8_t air_left_colour = 106;
inline constexpr std::uint8_t jump_right_colour = 107;
inline constexpr std::uint8_t jump_left_colour = 108;
inline constexpr std::uint8_t tile_colour(int t) { return static_cast<std::uint8_t>(10 + t); }

inline void fill_image(Image& image, int width, int height, std::uint8_t colour) {
  const int width_bits = width * 8;
  image.storage[0] = static_cast<std::uint8_t>(width_bits & 0xFF);
  image.storage[1] = static_cast<std::uint8_t>(width_bits >> 8);
  image.storage[2] = static_cast<std::uint8_t>(height & 0xFF);
  image.storage[3] = static_cast<std::uint8_t>(height >> 8);
  for (int i = 0; i < width * height; ++i) image.storage[4 + static_cast<std::size_t>(i)] = colour;
}

inline SpriteSet make_test_sprites() {
  SpriteSet s;
  for (int t = 1; t <= 9; ++t) fill_image(s.tile_images[static_cast<std::size_t>(t)], 20, 20, tile_colour(t));
  fill_image(s.hero_stand_right, 20, 20, stand_right_colour);
  fill_image(s.hero_walk_right, 20, 20, walk_right_colour);
  fill_image(s.hero_stand_left, 20, 20, stand_left_colour);
  fill_image(s.hero_walk_left, 20, 20, walk_left_colour);
  fill_image(s.hero_air_right, 20, 20, air_right_colour);
  fill_image(s.hero_air_left, 20, 20, air_left_colour);
  fill_image(s.hero_jump_right, 20, 20, jump_right_colour);
  fill_image(s.hero_jump_left, 20, 20, jump_left_colour);
  return s;
}

// Rows from the top, one digit per cell as in the stage file (without the
// border); rows not given are empty.
inline StageMap map_from_rows(std::initializer_list<std::string_view> rows) {
  StageMap map;
  int row = 1;
  for (const std::string_view text : rows) {
    for (int column = 1; column <= stage_columns && column <= static_cast<int>(text.size()); ++column) {
      const char c = text[static_cast<std::size_t>(column - 1)];
      map[16 * (row - 1) + column] = static_cast<TileCode>(c >= '0' && c <= '9' ? c - '0' : 0);
    }
    ++row;
  }
  return map;
}

}  // namespace kelpo::testing
