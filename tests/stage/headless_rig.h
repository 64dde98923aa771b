// The game's state on the headless PC, as the hero's and the stage's tests
// start it: the test sprites, graphics mode, and a script that never runs
// out before the test does.
#pragma once

#include <vector>

#include "backends/headless/backend_headless.h"
#include "game/game.h"

namespace kelpo::testing {

// A script that never runs out before the test does, so idle keyboard reads
// (flush_keys) advance the clock instead of ending the run.
std::vector<ScriptEvent> with_keep_alive(std::vector<ScriptEvent> script = {});

struct HeadlessRig : Rig<HeadlessBackend> {
  explicit HeadlessRig(std::vector<ScriptEvent> script = {});
};

}  // namespace kelpo::testing
