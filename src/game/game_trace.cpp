// The game's own events: the trace lines, for tests and replays, and what the host is told.
#include <string>

#include "game/game.h"

namespace kelpo {

void trace_stage(Game& game) {
  trace(game.pc, "stage n=" + std::to_string(game.stage_number) + " x=" + std::to_string(game.hero.x) +
                     " y=" + std::to_string(game.hero.y));
  // The first pass of a stage always reports the hero.
  game.last_hero_line.clear();
}

void tell_host(Game& game, Scene scene) {
  if (!game.host.now_playing) return;
  NowPlaying now{scene, 0, {}};
  if (scene == Scene::Stage || scene == Scene::Defeat) {
    now.stage = game.stage_number;
    now.name = game.stage.name;
  }
  game.host.now_playing(now);
}

void trace_defeat(Game& game) {
  trace(game.pc, "defeat");
  game.last_hero_line.clear();
}

void trace_hero(Game& game) {
  // Every pass comes here: without a trace, the line is not even built.
  if (!tracing(game.pc)) return;
  const HeroState& hero = game.hero;
  std::string line = "hero x=" + std::to_string(hero.x) + " y=" + std::to_string(hero.y) +
                     " facing=" + std::to_string(hero.facing) + " airborne=" + std::to_string(hero.airborne) +
                     " landing=" + std::to_string(hero.landing);
  if (line != game.last_hero_line) {
    trace(game.pc, line);
    game.last_hero_line = std::move(line);
  }
}

}  // namespace kelpo
