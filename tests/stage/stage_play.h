// Playing stages through the real reader and moves, one pass of the stage
// loop at a time, as the game loop does.
//
// A pass's keys are written as a token: the keys typed, in order, just
// before the pass's first keyboard read (R right, L left, U up), or "." for
// a pass with no key. "UUR" is a jump steered to the right by the second
// rise (the first rise reads the second U and goes on).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "hero/hero.h"
#include "backends/headless/backend_headless.h"
#include "platform/platform.h"
#include "stage/stage.h"

namespace kelpo::testing {

// A script that never runs out before the test does, so idle keyboard reads
// (flush_keys) advance the clock instead of ending the run.
std::vector<ScriptEvent> with_keep_alive(std::vector<ScriptEvent> script = {});

struct PlayRig {
  explicit PlayRig(std::vector<ScriptEvent> script = {});
  PlayRig(const PlayRig&) = delete;
  PlayRig& operator=(const PlayRig&) = delete;
  HeroContext context() { return HeroContext{pc, sprites, stage.map, hero, current_key}; }

  HeadlessBackend backend;
  Platform pc;
  SpriteSet sprites;
  Stage stage;
  HeroState hero;
  std::string current_key;
};

enum class PassOutcome { Played, Defeated };

// One pass after its finish test: read a key, the right, left and up moves
// with their preparation, then fall_test.
PassOutcome play_pass(PlayRig& rig, std::string_view keys);

// The finish test at the top of a pass.
inline bool at_finish(const HeroState& hero) { return hero.column == 16.0F; }

// Opens dir's "ind\kelpo.stg" as the stage file and reads its header.
void open_stage_file(PlayRig& rig, const std::filesystem::path& dir);
// read_stage, and the loop's reset of column and row.
bool next_stage(PlayRig& rig);

}  // namespace kelpo::testing
