/*
 * Builds the rig from a script extended by with_keep_alive, then gives the game its test sprites
 * and switches to 320x200 graphics.
 */
#include "headless_rig.h"

#include <optional>
#include <utility>

#include "test_sprites.h"

namespace kelpo::testing {

std::vector<ScriptEvent> with_keep_alive(std::vector<ScriptEvent> script) {
  ScriptEvent far_away;
  // Added even to an empty script.
  far_away.tick = 1e9;
  far_away.kind = ScriptEvent::Kind::Key;
  far_away.key = Key{'z', 0};
  script.push_back(far_away);
  return script;
}

HeadlessRig::HeadlessRig(std::vector<ScriptEvent> script)
    : Rig(HeadlessOptions{with_keep_alive(std::move(script)), ".", std::nullopt}) {
  game.sprites = make_test_sprites();
  set_screen_mode(pc, ScreenMode::Graphics320x200);
}

}  // namespace kelpo::testing
