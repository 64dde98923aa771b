// Walking: a step of 10 pixels (20 after a fall) to the right or the left,
// on the ground or in the air.
#include <cstdlib>

#include "hero/hero.h"

namespace kelpo {

namespace {

// The step drawn in 5-pixel sub-steps, each shown for one pause and erased.
void animate_step(HeroContext& ctx, const Image& image, int direction, float pause) {
  HeroState& hero = ctx.hero;
  for (int k = 1; k <= std::abs(hero.move_x); k += 5) {
    put_image(ctx.pc, hero.x + direction * k, hero.y, image, DrawMode::Copy);
    wait_ticks(ctx.pc, pause);
    put_image(ctx.pc, hero.x + direction * k, hero.y, image, DrawMode::Xor);
  }
}

void erase(HeroContext& ctx, const Image& image) { erase_sprite(ctx.pc, ctx.hero.x, ctx.hero.y, image); }

void arrive(HeroContext& ctx, const Image& image) {
  HeroState& hero = ctx.hero;
  hero.x = static_cast<std::int16_t>(hero.x + hero.move_x);
  put_image(ctx.pc, hero.x, hero.y, image, DrawMode::Copy);
  put_image(ctx.pc, hero.x, hero.y, image, DrawMode::Copy);
}

}  // namespace

void erase_sprite(Platform& pc, int x, int y, const Image& image) {
  put_image(pc, x, y, image, DrawMode::Copy);
  put_image(pc, x, y, image, DrawMode::Xor);
}

void walk_right(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  // The fresh key serves the rest of the pass: a waiting up key jumps at once.
  ctx.current_key = read_key(ctx.pc);
  // A 20-pixel step from a straddling start would pass the edge: it stops there.
  hero.move_x = step_on_screen(hero.x, hero.move_x);
  if (hero.move_x == 0) return;
  const SpriteSet& s = ctx.sprites;
  if (hero.airborne == 1) {
    wait_ticks(ctx.pc, 1.0F);
    erase(ctx, s.hero_air_right);
    animate_step(ctx, s.hero_air_right, 1, 1.0F);
    arrive(ctx, s.hero_air_right);
    wait_ticks(ctx.pc, 1.0F);
    flush_keys(ctx.pc);
    hero.move_x = 0;
  } else {
    wait_ticks(ctx.pc, 0.01F);
    erase(ctx, s.hero_stand_right);
    animate_step(ctx, s.hero_walk_right, 1, 1.0F);
    arrive(ctx, s.hero_stand_right);
    hero.move_x = 0;
    flush_keys(ctx.pc);
  }
}

void walk_left(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  ctx.current_key = read_key(ctx.pc);
  hero.move_x = step_on_screen(hero.x, hero.move_x);
  if (hero.move_x == 0) return;
  const SpriteSet& s = ctx.sprites;
  if (hero.airborne == 1) {
    wait_ticks(ctx.pc, 1.0F);
    erase(ctx, s.hero_air_left);
    animate_step(ctx, s.hero_air_left, -1, 1.0F);
    arrive(ctx, s.hero_air_left);
    // No flush here: keys pressed during an airborne step left are kept.
    hero.move_x = 0;
  } else {
    erase(ctx, s.hero_stand_left);
    animate_step(ctx, s.hero_walk_left, -1, 0.0001F);
    arrive(ctx, s.hero_stand_left);
    wait_ticks(ctx.pc, 1.0F);
    hero.move_x = 0;
    flush_keys(ctx.pc);
  }
}

}  // namespace kelpo
