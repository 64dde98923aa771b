// Jumping: up to three rises of one cell, steered sideways by a right or
// left key read during the rises. The way down is the ordinary fall.
#include <cmath>
#include <cstdlib>

#include "hero/hero.h"

namespace kelpo {

namespace {

const Image& jump_image(const HeroContext& ctx) {
  return ctx.hero.facing == facing_left ? ctx.sprites.hero_jump_left : ctx.sprites.hero_jump_right;
}

// Half a sideways move, rounded to the nearest integer, ties to even.
std::int16_t half_of(std::int16_t move) {
  return static_cast<std::int16_t>(std::nearbyint(static_cast<float>(move) / 2.0F));
}

}  // namespace

void jump(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  // A blocked rise does not end the jump: each rise still reads its key, so
  // a jump under a ceiling can still be steered.
  for (hero.rise_count = 1; hero.rise_count <= 3; ++hero.rise_count) {
    hero.move_y = -20;
    probe_above(hero, ctx.map);
    rise_step(ctx);
    if (ctx.current_key == right_key_string) {
      hero.facing = facing_right;
      hero.steering = 1;
      break;
    }
    if (ctx.current_key == left_key_string) {
      hero.facing = facing_left;
      hero.steering = 1;
      break;
    }
  }
  flush_keys(ctx.pc);
  // Whatever else was read during the rises, Esc included, is dropped.
  ctx.current_key.clear();
  if (hero.steering == 1) jump_steer(ctx);
  hero.steering = 0;
}

void rise_step(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  ctx.current_key = read_key(ctx.pc);
  if (hero.move_y == 0) return;
  const Image& image = jump_image(ctx);
  erase_sprite(ctx.pc, hero.x, hero.y, image);
  for (int k = 1; k <= -hero.move_y; k += 5) {
    put_image(ctx.pc, hero.x, hero.y - k, image, DrawMode::Copy);
    wait_ticks(ctx.pc, 1.0F);
    put_image(ctx.pc, hero.x, hero.y - k, image, DrawMode::Xor);
  }
  erase_sprite(ctx.pc, hero.x, hero.y - 20, image);
  hero.y = static_cast<std::int16_t>(hero.y + hero.move_y);
  put_image(ctx.pc, hero.x, hero.y, image, DrawMode::Copy);
  hero.move_y = 0;
}

void jump_steer(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  side_jump_step(ctx);
  // Keys already waiting, or typed during the moves, carry him further.
  for (int more = 0; more < 2; ++more) {
    ctx.current_key = read_key(ctx.pc);
    if (ctx.current_key == right_key_string) {
      ctx.current_key.clear();
      hero.facing = facing_right;
      side_jump_step(ctx);
    }
    if (ctx.current_key == left_key_string) {
      ctx.current_key.clear();
      hero.facing = facing_left;
      side_jump_step(ctx);
    }
    ctx.current_key.clear();
  }
  flush_keys(ctx.pc);
}

void side_jump_step(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  const bool right = hero.facing != facing_left;
  hero.move_x = right ? 20 : -20;
  if ((right && hero.x >= hero_rightmost_x) || (!right && hero.x <= hero_leftmost_x)) return;
  const Image& image = right ? ctx.sprites.hero_jump_right : ctx.sprites.hero_jump_left;
  const int direction = right ? 1 : -1;
  erase_sprite(ctx.pc, hero.x, hero.y, image);
  for (int half = 0; half < 2; ++half) {
    // Once a probe has blocked the move, move_x stays 0 for the second half.
    if (right) {
      probe_right(hero, ctx.map);
    } else {
      probe_left(hero, ctx.map);
    }
    // Only a start off the grid could carry him past an edge; he stops there.
    const std::int16_t step = step_on_screen(hero.x, half_of(hero.move_x));
    for (int k = 1; k <= std::abs(step); k += 5) {
      put_image(ctx.pc, hero.x + direction * k, hero.y, image, DrawMode::Copy);
      wait_ticks(ctx.pc, 1.0F);
      put_image(ctx.pc, hero.x + direction * k, hero.y, image, DrawMode::Xor);
    }
    hero.x = static_cast<std::int16_t>(hero.x + step);
    put_image(ctx.pc, hero.x, hero.y, image, DrawMode::Copy);
  }
  hero.move_x = 0;
  hero.move_y = 0;
  ctx.current_key.clear();
}

}  // namespace kelpo
