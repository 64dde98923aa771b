// Gravity: one test at the end of every pass, and the one-cell fall it makes.
#include "hero/hero.h"

namespace kelpo {

bool fall_test(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  locate_hero(hero);
  // The bottom row is deadly; a fall into it is noticed by the next pass.
  if (hero.row == 10.0F) return true;
  const BelowProbe below = probe_below(hero, ctx.map);
  if (below.whole_column) {
    if (!below.solid) {
      // In the air on a whole column: the next walking step is a whole cell,
      // so the hero stays on whole columns while he drops.
      hero.airborne = 1;
      hero.landing = 1;
      hero.move_y = 20;
      fall_step(ctx);
    } else {
      hero.airborne = 0;
      const Image& stand = hero.facing == facing_left ? ctx.sprites.hero_stand_left : ctx.sprites.hero_stand_right;
      put_image(ctx.pc, hero.x, hero.y, stand, DrawMode::Copy);
    }
  } else if (!below.solid) {
    // Straddling: he drops only when both cells are empty, flags untouched.
    hero.move_y = 20;
    fall_step(ctx);
  }
  return false;
}

void fall_step(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  const bool left = hero.facing == facing_left;
  const Image& image = left ? ctx.sprites.hero_air_left : ctx.sprites.hero_air_right;
  const float pause = left ? 0.0001F : 0.001F;
  erase_sprite(ctx.pc, hero.x, hero.y, image);
  for (int k = 1; k <= hero.move_y; k += 5) {
    put_image(ctx.pc, hero.x, hero.y + k, image, DrawMode::Copy);
    wait_ticks(ctx.pc, pause);
    put_image(ctx.pc, hero.x, hero.y + k, image, DrawMode::Xor);
  }
  hero.y = static_cast<std::int16_t>(hero.y + hero.move_y);
  put_image(ctx.pc, hero.x, hero.y, image, DrawMode::Copy);
  hero.move_y = 0;
  // Facing left, and only then, the keys pressed during the fall are dropped.
  if (left) flush_keys(ctx.pc);
}

}  // namespace kelpo
