// The main menu: play, the picture, quit.
#include <array>
#include <string>

#include "game/game.h"

namespace kelpo {

namespace {

constexpr int cursor_x = 104;
// One slot per entry, 8 pixels apart, lined up with the menu picture's lines.
constexpr std::array<int, 3> cursor_y{104, 112, 120};

void draw_menu_scene(Game& game) {
  Platform& pc = game.pc;
  put_image(pc, 0, 160, game.sprites.hero_stand_right, DrawMode::Copy);
  for (int x = 0; x <= 300; x += 20) {
    put_image(pc, x, 180, game.sprites.tile_images[2], DrawMode::Copy);
  }
  put_image(pc, 30, 0, game.sprites.title_picture, DrawMode::Copy);
}

[[noreturn]] void quit_to_dos(Game& game) {
  Platform& pc = game.pc;
  fade_out(pc, game.saved_palette);
  clear_screen(pc);
  fade_in(pc, game.saved_palette);
  close_all_files(pc);
  set_screen_mode(pc, ScreenMode::Text80x25);
  set_text_size(pc, 80, 25);
  trace(pc, "screen mode=text");
  trace(pc, "quit");
  end_program(pc);
}

}  // namespace

void move_cursor(Game& game, std::int16_t menu_choice) {
  Platform& pc = game.pc;
  const Image& cursor = game.sprites.menu_cursor;
  // Copy then Xor leaves colour 0 in every slot, whichever held the cursor.
  for (int y : cursor_y) {
    put_image(pc, cursor_x, y, cursor, DrawMode::Copy);
  }
  for (int y : cursor_y) {
    put_image(pc, cursor_x, y, cursor, DrawMode::Xor);
  }
  put_image(pc, cursor_x, cursor_y.at(static_cast<std::size_t>(menu_choice - 1)), cursor, DrawMode::Copy);
}

void run_menu(Game& game) {
  Platform& pc = game.pc;
  for (;;) {
    fade_out(pc, game.saved_palette);
    clear_screen(pc);
    draw_menu_scene(game);
    fade_in(pc, game.saved_palette);

    std::int16_t menu_choice = 1;
    put_image(pc, cursor_x, cursor_y[0], game.sprites.menu_cursor, DrawMode::Copy);

    trace(pc, "menu");
    tell_host(game, Scene::Menu);
    for (;;) {
      game.current_key = read_key(pc);
      // The menu picture goes up with the first pass, after the fade.
      put_image(pc, 120, 102, game.sprites.menu_picture, DrawMode::Copy);
      if (game.current_key == down_key_string) {
        if (menu_choice < 3) {
          ++menu_choice;
          move_cursor(game, menu_choice);
        }
      } else if (game.current_key == up_key_string) {
        if (menu_choice > 1) {
          --menu_choice;
          move_cursor(game, menu_choice);
        }
      }
      if (game.current_key == enter_key_string) {
        break;
      }
    }
    trace(pc, "choose entry=" + std::to_string(menu_choice));
    tell_host(game, Scene::None);

    switch (menu_choice) {
      case 1: {
        // A stage the player picked outside the game starts this one there, as --stage does.
        const int picked = game.host.picked_stage ? game.host.picked_stage() : 0;
        fade_out(pc, game.saved_palette);
        start_game(game, picked > 0 ? picked : game.first_stage);
        break;
      }
      case 2:
        fade_out(pc, game.saved_palette);
        clear_screen(pc);
        picture_screen(game);
        break;
      default:
        quit_to_dos(game);
    }
  }
}

}  // namespace kelpo
