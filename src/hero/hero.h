// The hero: his state, the probes of the cells around him, and his moves.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/sprite_set.h"
#include "platform/platform.h"
#include "stage/stage.h"

namespace kelpo {

struct HeroState {
  std::int16_t x = 0;  // top-left pixel, 0..300
  std::int16_t y = 0;  // 0..180
  float column = 0.0F;  // x / 20 + 1
  float row = 0.0F;     // y / 20 + 1
  std::int16_t facing = 0;  // facing_none, facing_right or facing_left
  std::int16_t airborne = 0;
  std::int16_t landing = 0;
  std::int16_t move_x = 0;
  std::int16_t move_y = 0;
  std::int16_t steering = 0;
  std::int16_t rise_count = 0;
};

// What the moves work on; every field outlives the move.
struct HeroContext {
  Platform& pc;
  const SpriteSet& sprites;
  const StageMap& map;
  HeroState& hero;
  std::string& current_key;
};

struct BelowProbe {
  bool solid = false;         // ground under the hero
  bool whole_column = false;  // he was on a whole column
};

inline constexpr std::int16_t hero_leftmost_x = 0;
inline constexpr std::int16_t hero_rightmost_x = 300;

// The facings as the trace writes them.
inline constexpr std::int16_t facing_none = 0;  // not yet moved
inline constexpr std::int16_t facing_right = 1;
inline constexpr std::int16_t facing_left = 2;

// A sprite drawn in Copy and then Xor at the same place leaves colour 0 there.
void erase_sprite(Platform& pc, int x, int y, const Image& image);

// column := x / 20 + 1, row := y / 20 + 1, as single-precision reals.
void locate_hero(HeroState& hero);
// The part of a sideways move of step pixels from x that keeps x within 0..300.
std::int16_t step_on_screen(std::int16_t x, std::int16_t step);

void probe_right(HeroState& hero, const StageMap& map);
void probe_left(HeroState& hero, const StageMap& map);
void probe_above(HeroState& hero, const StageMap& map);
BelowProbe probe_below(const HeroState& hero, const StageMap& map);

void walk_right(HeroContext& ctx);
void walk_left(HeroContext& ctx);

void jump(HeroContext& ctx);
void rise_step(HeroContext& ctx);
void jump_steer(HeroContext& ctx);
void side_jump_step(HeroContext& ctx);

// True when the hero was found in the bottom row (defeat); nothing else done then.
bool fall_test(HeroContext& ctx);
void fall_step(HeroContext& ctx);

}  // namespace kelpo
