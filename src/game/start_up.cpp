// The program's entry: the intro screen on the text screen, the sprite set,
// then graphics mode with the game's palette.
#include <string>
#include <string_view>

#include "game/game.h"
#include "gfx/palette_file.h"

namespace kelpo {

namespace {

constexpr std::string_view title_text = "Tromblevix Super kelpo";
constexpr std::string_view loading_message = "Chargement des sprites...";
constexpr std::string_view image_directory = "tiles\\";

// The credits box's own texts, in code page 437 (130 is an e acute).
constexpr std::string_view credit_text = "Un jeu de plateforme en 16 x 10 cases";
constexpr std::string_view year_text = "(c) 2026 l'\x82quipe kelpo";
constexpr std::string_view address_label = "Retrouvez-nous sur :";
constexpr std::string_view web_address = "kelpo.example.org";

constexpr int box_interior = 65;    // columns 8 to 72
constexpr int address_field = 34;   // inside the small frame, columns 23 to 56

constexpr char top_left = '\xda';
constexpr char top_right = '\xbf';
constexpr char bottom_left = '\xc0';
constexpr char bottom_right = '\xd9';
constexpr char horizontal = '\xc4';
constexpr char vertical = '\xb3';

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// A field of a fixed width: the lead spaces, the text, spaces to fill.
// A text too long for its field is cut rather than pushing the frame out.
std::string field(int lead, std::string_view text, int width) {
  std::string cell = spaces(lead);
  cell += text;
  cell.resize(static_cast<std::size_t>(width), ' ');
  return cell;
}

std::string framed(const std::string& interior, int trailing_spaces) {
  return spaces(6) + vertical + interior + vertical + spaces(trailing_spaces);
}

std::string small_frame_edge() { return spaces(14) + "+" + std::string(address_field, '-') + "+" + spaces(15); }

void print_credits_box(Platform& pc) {
  const std::string horizontal_line(box_interior, horizontal);
  print_text(pc, spaces(6) + top_left + horizontal_line + top_right + spaces(4), true);
  print_text(pc, framed(field(1, credit_text, box_interior), 5), true);
  print_text(pc, framed(field(1, year_text, box_interior), 5), true);
  print_text(pc, framed(spaces(box_interior), 5), true);
  print_text(pc, framed(field(1, address_label, box_interior), 0), true);
  print_text(pc, framed(small_frame_edge(), 0), true);
  print_text(pc, framed(spaces(14) + "-" + field(2, web_address, address_field) + "-" + spaces(15), 0), true);
  print_text(pc, framed(small_frame_edge(), 0), true);
  print_text(pc, framed(spaces(box_interior), 0), true);
  print_text(pc, spaces(6) + bottom_left + horizontal_line + bottom_right + spaces(5), true);
}

// Every sprite image, each into its place in the sprite set.
void load_sprites(Game& game) {
  for (const SpriteRole& role : sprite_roles()) {
    load_image_file(game.pc, std::string(image_directory) + role.file, sprite_image(game.sprites, role));
  }
}

// The graphics screen, blank, and the game's palette read into the DAC.
void enter_graphics(Platform& pc) {
  set_screen_mode(pc, ScreenMode::Graphics320x200);
  trace(pc, "screen mode=graphics");
  clear_screen(pc);
  load_palette_file(pc, std::string(palette_file));
}

}  // namespace

std::vector<std::string> data_file_names() {
  std::vector<std::string> names;
  for (const SpriteRole& role : sprite_roles()) names.push_back(std::string(image_directory) + role.file);
  names.push_back(picture_file);
  names.push_back(palette_file);
  names.push_back(stage_file_name);
  return names;
}

// The files the intro loads, and the screen the menu would leave, black
// before the stage fades in: a maker trying a stage waits for neither.
void start_straight(Game& game) {
  Platform& pc = game.pc;
  load_sprites(game);
  enter_graphics(pc);
  game.saved_palette.dac = pc.dac;
  pc.dac.fill(Rgb{});
  start_game(game);
}

void start_up(Game& game) {
  Platform& pc = game.pc;

  // DOS leaves the 80x25 text screen: the intro takes it as it finds it.
  trace(pc, "screen mode=text");
  clear_screen(pc);
  set_text_colour(pc, 15, 4);
  set_cursor(pc, 1, 1);
  print_text(pc, spaces(29), false);
  print_text(pc, title_text, false);
  print_text(pc, spaces(29), true);
  set_text_colour(pc, 15, 0);
  print_text(pc, loading_message, true);

  load_sprites(game);

  print_text(pc, "", true);
  print_text(pc, "", true);
  print_credits_box(pc);

  tell_host(game, Scene::Intro);
  while (read_key(pc) != enter_key_string) {
  }
  tell_host(game, Scene::None);

  fade_out(pc, game.saved_palette);
  enter_graphics(pc);
}

void run_program(Game& game) {
  if (game.straight_to_stage) {
    start_straight(game);
  } else {
    start_up(game);
  }
  run_menu(game);
}

}  // namespace kelpo
