// One game: the stages of the stage file, one pass of the loop after the other.
#include <algorithm>

#include "game/game.h"

namespace kelpo {

namespace {

// --stage past the file's last stage, when it is found out during a game.
constexpr const char* no_such_stage = "No such stage";

void show_stage(Game& game) {
  Platform& pc = game.pc;
  draw_stage(pc, game.stage.map, game.sprites);
  put_image(pc, game.hero.x, game.hero.y, game.sprites.hero_stand_right, DrawMode::Copy);
}

bool read_next_stage(Game& game) {
  // Counted before the reading, so that a failure on the way names the stage.
  ++game.stage_number;
  if (!read_stage(game.pc, game.stage, game.hero.x, game.hero.y)) {
    --game.stage_number;
    return false;
  }
  return true;
}

// A maker's shortcut to the stage being made: the stages before it are read
// as the game reads them, and passed over.
void skip_to_first_stage(Game& game, int first_stage) {
  while (game.stage_number + 1 < first_stage) {
    if (!read_next_stage(game)) {
      game.stage_number = first_stage;
      throw GameError(ErrorCode::Other, no_such_stage, shown_name(game.pc.files.open.at(stage_file_number)), {});
    }
  }
}

void end_in_victory(Game& game) {
  victory_sequence(game);
  trace(game.pc, "game-over reason=victory");
}

void prepare_step(HeroState& hero, std::int16_t facing, std::int16_t step) {
  hero.facing = facing;
  if (hero.landing == 0) {
    hero.move_x = step;
  }
  if (hero.landing == 1) {
    // Still on the whole column of a fall: the step lands on the next one.
    hero.move_x = static_cast<std::int16_t>(2 * step);
    hero.landing = 0;
  }
}

}  // namespace

bool move_hero(HeroContext& ctx) {
  HeroState& hero = ctx.hero;
  const std::string& key = ctx.current_key;
  // The moves re-read the key: each test sees the key of that moment.
  if (key == right_key_string && hero.x < hero_rightmost_x) {
    prepare_step(hero, facing_right, 10);
    probe_right(hero, ctx.map);
    walk_right(ctx);
  }
  if (key == left_key_string && hero.x > hero_leftmost_x) {
    prepare_step(hero, facing_left, -10);
    probe_left(hero, ctx.map);
    walk_left(ctx);
  }
  if (key == up_key_string && hero.x < hero_rightmost_x && hero.airborne == 0) {
    jump(ctx);
  }
  return fall_test(ctx);
}

void add_stage_context(const Game& game, GameError& error) {
  const auto file = game.pc.files.open.find(stage_file_number);
  if (file == game.pc.files.open.end() || file->second.name != stage_file_name) return;
  // A line too long to read is the one after the last read; an empty file
  // fails at its first line. Before the first stage (the header) only the
  // line is told.
  const bool in_the_line = error.code == ErrorCode::StringTooLong;
  const std::size_t line = std::max<std::size_t>(file->second.lines_read + (in_the_line ? 1 : 0), 1);
  const std::string of_the_file = "line " + std::to_string(line) + " of the stage file";
  if (game.stage_number == 0) {
    error.context = of_the_file;
    return;
  }
  error.context = "stage " + std::to_string(game.stage_number) + ", " + of_the_file;
  error.context_keys = "stage=" + std::to_string(game.stage_number) + " line=" + std::to_string(line);
}

HeroContext hero_context(Game& game) {
  return HeroContext{game.pc, game.sprites, game.stage.map, game.hero, game.current_key};
}

void start_game(Game& game) { start_game(game, game.first_stage); }

void start_game(Game& game, int first_stage) {
  Platform& pc = game.pc;
  clear_screen(pc);
  open_text_file(pc, stage_file_name, stage_file_number);
  read_stage_header(pc, game.stage);
  game.stage_number = 0;
  skip_to_first_stage(game, first_stage);
  if (!read_next_stage(game)) {
    // Asked to start past the last stage: there is nothing to win.
    if (first_stage > 1) {
      throw GameError(ErrorCode::Other, no_such_stage, shown_name(pc.files.open.at(stage_file_number)), {});
    }
    end_in_victory(game);
    return;
  }
  show_stage(game);
  fade_in(pc, game.saved_palette);
  trace_stage(game);
  tell_host(game, Scene::Stage);
  stage_loop(game);
}

void stage_loop(Game& game) {
  Platform& pc = game.pc;
  HeroState& hero = game.hero;
  HeroContext ctx = hero_context(game);
  const std::string& key = game.current_key;

  // Each stage change and each defeat comes back here: one more turn, no deeper call.
  for (;;) {
    // So that the first pass never finishes the stage, even from a start at x = 300.
    hero.column = 0.0F;
    hero.row = 0.0F;
    for (;;) {
      ++game.passes;
      game.current_key = read_key(pc);

      // The column is the one the last pass's fall_test left.
      if (at_finish(hero)) {
        clear_screen(pc);
        if (!read_next_stage(game)) {
          end_in_victory(game);
          return;
        }
        show_stage(game);
        trace_stage(game);
        tell_host(game, Scene::Stage);
        break;
      }

      if (move_hero(ctx)) {
        defeat_screen(game);
        break;
      }
      trace_hero(game);

      if (key == escape_key_string) {
        fade_out(pc, game.saved_palette);
        clear_screen(pc);
        close_file(pc, stage_file_number);
        fade_in(pc, game.saved_palette);
        trace(pc, "game-over reason=esc");
        tell_host(game, Scene::None);
        return;
      }
    }
  }
}

}  // namespace kelpo
