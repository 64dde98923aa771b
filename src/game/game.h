// The game flow: start-up, menu, the game loop and its interludes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/now_playing.h"
#include "gfx/fade.h"
#include "gfx/palette_file.h"
#include "gfx/sprite_set.h"
#include "hero/hero.h"
#include "platform/platform.h"
#include "stage/stage.h"

namespace kelpo {

// The data files the game reads besides the sprite images, the stage file
// (stage_file_name) and the palette file (palette_file), by DOS name.
inline const std::string picture_file = "tiles\\kelpon.bmp";

// Every file the game reads, by DOS name: the sprite images, the picture,
// the palette and the stage file.
std::vector<std::string> data_file_names();

// Everything the program keeps for the run, in one place.
struct Game {
  explicit Game(Platform& platform) : pc(platform) {}
  Platform& pc;
  SpriteSet sprites;
  SavedPalette saved_palette;
  Stage stage;
  HeroState hero;
  std::string current_key;
  int stage_number = 0;       // stage of this game, for the trace; the one being read while it is read
  int first_stage = 1;        // --stage: each game starts here, the stages before it read and skipped
  bool straight_to_stage = false;  // the page's editor: no intro and no menu before the first game
  std::string last_hero_line;  // the trace's last "hero" line
  std::uint64_t passes = 0;    // passes of the stage loop so far, counted at their top
  GameHost host;               // the window or the page, told what is shown
};

// A game on a PC of its own, for the tools and the tests: the host first,
// the PC it drives, then the game's own state on that PC. Whoever needs a
// particular start (sprites, screen mode, files) sets it on game and pc.
template <typename Host>
struct Rig {
  template <typename... HostArgs>
  explicit Rig(HostArgs&&... args) : backend(std::forward<HostArgs>(args)...) {}
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  Host backend;
  Platform pc{backend};
  Game game{pc};
};

// The finish test at the top of a pass of the stage loop: the last pass's
// fall_test left the hero in the last column, at the right-hand edge.
inline constexpr float finishing_column = static_cast<float>(stage_columns);
inline bool at_finish(const HeroState& hero) { return hero.column == finishing_column; }

// The names of the stage file's stages in playing order, read as a game
// reads them but on a PC of its own that finds its files as files does: the
// run's PC, keys and time stay as they are. A file that stops a game ends
// the list where it stops.
std::vector<std::string> read_stage_names(const FileTable& files);
// How many stages a game finds in the stage file of files, counting no
// further than most; nothing when the game stops with an error on the way.
std::optional<int> stages_in_file(const FileTable& files, int most);

// Tells the host, when there is one, what the game shows now.
void tell_host(Game& game, Scene scene);

HeroContext hero_context(Game& game);
// The stage in hand and the stage file's line last read, when the stage
// file is open, into the error's report.
void add_stage_context(const Game& game, GameError& error);
// The moves of one pass of the stage loop for the key just read, and the
// fall test that ends it: true when the hero was found in the bottom row.
bool move_hero(HeroContext& ctx);

// The whole program: start-up, then the menu for ever (ends by ProgramEnd).
[[noreturn]] void run_program(Game& game);
// Runs the program to its end and gives the exit status: the one it ended
// with, or 1 after an error, whose report is shown on the PC's screen and
// traced, its line (control bytes escaped) given to tell_error, and the
// host's pause waited out. The files are closed either way.
int run_game(Game& game, const std::function<void(const std::string&)>& tell_error);
void start_up(Game& game);
// In place of start_up when straight_to_stage: the files loaded, then a game.
void start_straight(Game& game);
[[noreturn]] void run_menu(Game& game);
void move_cursor(Game& game, std::int16_t menu_choice);
void start_game(Game& game);
// A game that starts at that stage, the stages before it read and skipped.
void start_game(Game& game, int first_stage);
void stage_loop(Game& game);
void defeat_screen(Game& game);
void victory_sequence(Game& game);
void picture_screen(Game& game);

// Trace lines of the game's own events.
void trace_stage(Game& game);
void trace_hero(Game& game);
void trace_defeat(Game& game);

}  // namespace kelpo
