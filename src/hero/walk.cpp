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

namespace {

// The four ways of a step, which differ only in their images and pauses.
struct StepWay {
  const Image SpriteSet::*shown;   // erased where he stands, and drawn where he arrives
  const Image SpriteSet::*moving;  // the sub-steps' image
  int direction;
  float wait_before;  // 0: none
  float pause;        // each sub-step's
  float wait_after;   // 0: none
  bool flush;
};

constexpr StepWay ground_right{&SpriteSet::hero_stand_right, &SpriteSet::hero_walk_right, 1, 0.01F, 1.0F, 0.0F, true};
constexpr StepWay air_right{&SpriteSet::hero_air_right, &SpriteSet::hero_air_right, 1, 1.0F, 1.0F, 1.0F, true};
constexpr StepWay ground_left{&SpriteSet::hero_stand_left, &SpriteSet::hero_walk_left, -1, 0.0F, 0.0001F, 1.0F, true};
// No flush in the air to the left: keys pressed during the step are kept.
constexpr StepWay air_left{&SpriteSet::hero_air_left, &SpriteSet::hero_air_left, -1, 1.0F, 1.0F, 0.0F, false};

void step(HeroContext& ctx, const StepWay& way) {
  HeroState& hero = ctx.hero;
  const Image& shown = ctx.sprites.*way.shown;
  if (way.wait_before > 0.0F) wait_ticks(ctx.pc, way.wait_before);
  erase(ctx, shown);
  animate_step(ctx, ctx.sprites.*way.moving, way.direction, way.pause);
  arrive(ctx, shown);
  if (way.wait_after > 0.0F) wait_ticks(ctx.pc, way.wait_after);
  hero.move_x = 0;
  if (way.flush) flush_keys(ctx.pc);
}

}  // namespace

void walk_right(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  // The fresh key serves the rest of the pass: a waiting up key jumps at once.
  ctx.current_key = read_key(ctx.pc);
  // A 20-pixel step from a straddling start would pass the edge: it stops there.
  hero.move_x = step_on_screen(hero.x, hero.move_x);
  if (hero.move_x == 0) return;
  step(ctx, hero.airborne == 1 ? air_right : ground_right);
}

void walk_left(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  ctx.current_key = read_key(ctx.pc);
  hero.move_x = step_on_screen(hero.x, hero.move_x);
  if (hero.move_x == 0) return;
  step(ctx, hero.airborne == 1 ? air_left : ground_left);
}

}  // namespace kelpo
