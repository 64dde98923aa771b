/*
 * Plays stages one pass at a time on a headless PC. open_stage_file comes first, since it sets the
 * file root and reads the header, then next_stage loads a stage and play_pass moves the hero
 * through it. They share the file, stage and hero held in the rig.
 */
#include "stage_play.h"

#include <stdexcept>

#include "stage/play.h"
#include "test_sprites.h"

namespace kelpo::testing {

namespace {

Key key_of(char token) {
  switch (token) {
    case 'R': return key_right;
    case 'L': return key_left;
    case 'U': return key_up;
    default: throw std::invalid_argument(std::string("unknown key in a pass: ") + token);
  }
}

}  // namespace

std::vector<ScriptEvent> with_keep_alive(std::vector<ScriptEvent> script) {
  ScriptEvent far_away;
  far_away.tick = 1e9;
  far_away.kind = ScriptEvent::Kind::Key;
  far_away.key = Key{'z', 0};
  script.push_back(far_away);
  return script;
}

PlayRig::PlayRig(std::vector<ScriptEvent> script)
    : backend(HeadlessOptions{with_keep_alive(std::move(script)), ".", std::nullopt}),
      pc(backend),
      sprites(make_test_sprites()) {
  set_screen_mode(pc, ScreenMode::Graphics320x200);
}

PassOutcome play_pass(PlayRig& rig, std::string_view keys) {
  // An empty token types nothing either, but a dot among other keys reaches key_of and throws. The
  // keys are typed before read_key, which takes the pass's first.
  if (keys != ".") {
    for (const char k : keys) type_key(rig.pc, key_of(k));
  }
  rig.current_key = read_key(rig.pc);
  HeroContext ctx = rig.context();
  return move_hero(ctx) ? PassOutcome::Defeated : PassOutcome::Played;
}

void open_stage_file(PlayRig& rig, const std::filesystem::path& dir) {
  rig.pc.files.root = dir;
  open_text_file(rig.pc, "ind\\kelpo.stg", stage_file_number);
  read_stage_header(rig.pc, rig.stage);
}

bool next_stage(PlayRig& rig) { return stage_tools::next_stage(rig.pc, rig.stage, rig.hero); }

}  // namespace kelpo::testing
