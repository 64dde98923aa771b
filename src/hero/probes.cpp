// Where the hero is on the grid, and the cells around him.
#include <algorithm>
#include <cmath>

#include "hero/hero.h"

namespace kelpo {

namespace {

// A cell number outside the map (only from a start off the grid) reads as
// solid, so the hero never walks or falls out of the map.
constexpr TileCode outside_map = 1;

constexpr float columns = static_cast<float>(stage_columns);

bool whole(float value) { return value == std::floor(value); }

// Cell numbers are reals, rounded to the nearest integer (ties to even) before
// the map is read.
TileCode cell_at(const StageMap& map, float number) {
  const float n = std::nearbyint(number);
  if (n < 1.0F || n > static_cast<float>(stage_cells)) return outside_map;
  return map[static_cast<int>(n)];
}

// The side probes test the solid codes one by one, above and below "not 0".
bool solid_tile(TileCode code) { return code >= 1 && code <= 9; }

}  // namespace

void locate_hero(HeroState& hero) {
  hero.column = static_cast<float>(hero.x) / 20.0F + 1.0F;
  hero.row = static_cast<float>(hero.y) / 20.0F + 1.0F;
}

std::int16_t step_on_screen(std::int16_t x, std::int16_t step) {
  const int to = std::clamp(x + step, static_cast<int>(hero_leftmost_x), static_cast<int>(hero_rightmost_x));
  return static_cast<std::int16_t>(to - x);
}

void probe_right(HeroState& hero, const StageMap& map) {
  locate_hero(hero);
  if (!whole(hero.column)) return;  // straddling: never stopped sideways
  if (hero.column == columns) {
    hero.move_x = 0;
    return;
  }
  const float cell = columns * hero.row - (columns - std::floor(hero.column + 1.0F));
  if (solid_tile(cell_at(map, cell))) hero.move_x = 0;
}

void probe_left(HeroState& hero, const StageMap& map) {
  // The column to his left: no + 1.
  const float left = static_cast<float>(hero.x) / 20.0F;
  hero.row = static_cast<float>(hero.y) / 20.0F + 1.0F;
  if (left == 0.0F) {
    hero.move_x = 0;
    return;
  }
  if (!whole(left)) return;
  const float cell = columns * hero.row - (columns - std::floor(left));
  if (solid_tile(cell_at(map, cell))) hero.move_x = 0;
}

void probe_above(HeroState& hero, const StageMap& map) {
  locate_hero(hero);
  if (hero.row == 1.0F) {
    hero.move_y = 0;
    return;
  }
  if (whole(hero.column)) {
    const float cell = columns * hero.row + -columns - (columns - std::floor(hero.column));
    if (cell_at(map, cell) != 0) hero.move_y = 0;
    return;
  }
  // Straddling: both cells above must be empty.
  const float base = columns * (hero.row - 2.0F);
  if (cell_at(map, base + std::floor(hero.column)) != 0 || cell_at(map, base + std::floor(hero.column + 1.0F)) != 0) {
    hero.move_y = 0;
  }
}

BelowProbe probe_below(const HeroState& hero, const StageMap& map) {
  BelowProbe below;
  below.whole_column = whole(hero.column);
  if (below.whole_column) {
    const float cell = columns * hero.row + columns - (columns - hero.column);
    below.solid = cell_at(map, cell) != 0;
  } else {
    // One solid cell under either half of him is ground.
    const float base = columns * hero.row + std::floor(hero.column);
    below.solid = cell_at(map, base) != 0 || cell_at(map, base + 1.0F) != 0;
  }
  return below;
}

}  // namespace kelpo
