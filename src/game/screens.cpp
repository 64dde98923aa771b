// The interludes: the defeat screen, the victory sequence, the picture screen.
#include <string>

#include "game/game.h"
#include "gfx/picture_file.h"

namespace kelpo {

namespace {

constexpr int victory_blinks = 9;
// In ticks, for each half of a blink: 9 blinks of 7 + 7 last 126 ticks.
constexpr float blink_half_period = 7.0F;

}  // namespace

// Called by stage_loop when move_hero reports a fall. The stage file is not read again: the map
// still in game.stage is redrawn and the hero goes back to its start, so stage_number stays the
// same.
void defeat_screen(Game& game) {
  Platform& pc = game.pc;
  trace_defeat(game);
  fade_out(pc, game.saved_palette);
  clear_screen(pc);
  put_image(pc, 110, 80, game.sprites.defeat_picture, DrawMode::Copy);
  fade_in(pc, game.saved_palette);

  // Only Enter goes on; the game's own key is left as it was.
  tell_host(game, Scene::Defeat);
  while (read_key(pc) != enter_key_string) {
  }
  tell_host(game, Scene::Stage);

  fade_out(pc, game.saved_palette);
  clear_screen(pc);
  // Only the position is put back here; stage_loop zeroes column and row before its next pass.
  game.hero.y = game.stage.start_y;
  game.hero.x = game.stage.start_x;
  put_image(pc, game.hero.x, game.hero.y, game.sprites.hero_stand_right, DrawMode::Copy);
  draw_stage(pc, game.stage.map, game.sprites);
  fade_in(pc, game.saved_palette);
}

// Runs once read_next_stage finds no further stage. Each still screen is drawn between a fade_out
// and a fade_in, so that it appears already complete.
void victory_sequence(Game& game) {
  Platform& pc = game.pc;
  const SpriteSet& sprites = game.sprites;
  trace(pc, "victory");
  tell_host(game, Scene::Victory);
  // The picture file is opened as file number 1 too.
  close_file(pc, stage_file_number);

  fade_out(pc, game.saved_palette);
  put_image(pc, 100, 85, sprites.victory_picture, DrawMode::Copy);
  fade_in(pc, game.saved_palette);
  clear_screen(pc);

  for (int blink = 0; blink < victory_blinks; ++blink) {
    put_image(pc, 100, 85, sprites.victory_picture, DrawMode::Copy);
    wait_ticks(pc, blink_half_period);
    // Xor of the same image over its own copy gives colour 0 everywhere, which blanks the picture
    // without clearing the screen; the next turn has to copy it afresh.
    put_image(pc, 100, 85, sprites.victory_picture, DrawMode::Xor);
    wait_ticks(pc, blink_half_period);
  }

  fade_out(pc, game.saved_palette);
  clear_screen(pc);
  show_picture_file(pc, picture_file, 50, 0);
  fade_in(pc, game.saved_palette);
  wait_ticks(pc, 50.0F);

  fade_out(pc, game.saved_palette);
  clear_screen(pc);
  put_image(pc, 45, 90, sprites.thanks_picture, DrawMode::Copy);
  fade_in(pc, game.saved_palette);
  wait_ticks(pc, 120.0F);

  fade_out(pc, game.saved_palette);
  clear_screen(pc);
  put_image(pc, 135, 80, sprites.end_picture, DrawMode::Copy);
  fade_in(pc, game.saved_palette);
  wait_ticks(pc, 120.0F);

  // Keys pressed during the timed screens do not end it; none reaches the menu.
  wait_key_press(pc);
  flush_keys(pc);
}

// Expects a screen already faded out and cleared, as run_menu leaves it. The picture is still
// showing on return, and the menu's next turn fades it out.
void picture_screen(Game& game) {
  Platform& pc = game.pc;
  const Image& frame_tile = game.sprites.tile_images[5];
  trace(pc, "picture");
  tell_host(game, Scene::Picture);
  show_picture_file(pc, picture_file, 50, 0);
  // Steps of 20 from 0 to 300 give 16 tiles across the 320 pixels; the bottom row at 180 ends at
  // 200.
  for (int x = 0; x <= 300; x += 20) {
    put_image(pc, x, 0, frame_tile, DrawMode::Copy);
    put_image(pc, x, 180, frame_tile, DrawMode::Copy);
  }
  // The corners are drawn twice, which Copy allows; Xor would erase them.
  for (int y = 0; y <= 180; y += 20) {
    put_image(pc, 0, y, frame_tile, DrawMode::Copy);
    put_image(pc, 300, y, frame_tile, DrawMode::Copy);
  }
  fade_in(pc, game.saved_palette);
  wait_key_char(pc);
}

}  // namespace kelpo
