#include "stage_play.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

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

std::string_view name_of(char token) {
  switch (token) {
    case 'R': return "right";
    case 'L': return "left";
    default: return "up";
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
  if (keys != ".") {
    for (const char k : keys) type_key(rig.pc, key_of(k));
  }
  HeroContext ctx = rig.context();
  HeroState& hero = rig.hero;
  rig.current_key = read_key(rig.pc);
  if (rig.current_key == right_key_string && hero.x < 300) {
    hero.facing = 1;
    hero.move_x = 10;
    if (hero.landing == 1) {
      hero.move_x = 20;
      hero.landing = 0;
    }
    probe_right(hero, rig.stage.map);
    walk_right(ctx);
  }
  if (rig.current_key == left_key_string && hero.x > 0) {
    hero.facing = 2;
    hero.move_x = -10;
    if (hero.landing == 1) {
      hero.move_x = -20;
      hero.landing = 0;
    }
    probe_left(hero, rig.stage.map);
    walk_left(ctx);
  }
  if (rig.current_key == up_key_string && hero.x < 300 && hero.airborne == 0) jump(ctx);
  return fall_test(ctx) ? PassOutcome::Defeated : PassOutcome::Played;
}

void open_stage_file(PlayRig& rig, const std::filesystem::path& dir) {
  rig.pc.files.root = dir;
  open_text_file(rig.pc, "ind\\kelpo.stg", stage_file_number);
  read_stage_header(rig.pc, rig.stage);
}

bool next_stage(PlayRig& rig) {
  if (!read_stage(rig.pc, rig.stage, rig.hero.x, rig.hero.y)) return false;
  rig.hero.column = 0.0F;
  rig.hero.row = 0.0F;
  return true;
}

std::vector<std::vector<std::string>> read_solutions(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<std::vector<std::string>> solutions;
  std::string line;
  while (std::getline(in, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> passes;
    for (std::string token; words >> token;) passes.push_back(token);
    if (!passes.empty()) solutions.push_back(std::move(passes));
  }
  return solutions;
}

std::string solutions_script(const std::filesystem::path& dir, const std::vector<std::vector<std::string>>& solutions,
                             std::uint64_t first_read) {
  PlayRig rig;
  open_stage_file(rig, dir);
  std::ostringstream script;
  const std::uint64_t base = rig.pc.keyboard_reads;
  int number = 0;
  for (const auto& passes : solutions) {
    ++number;
    if (!next_stage(rig)) throw std::runtime_error("more solutions than stages");
    script << "# stage " << number << '\n';
    for (const auto& keys : passes) {
      const std::uint64_t n = first_read + (rig.pc.keyboard_reads - base);
      if (keys != ".") {
        for (const char k : keys) script << '@' << n << " key " << name_of(k) << '\n';
      }
      if (play_pass(rig, keys) == PassOutcome::Defeated) {
        throw std::runtime_error("stage " + std::to_string(number) + " is lost on the way");
      }
    }
    if (rig.hero.x != 300) throw std::runtime_error("stage " + std::to_string(number) + " is not finished");
    read_key(rig.pc);  // the pass that changes the stage
  }
  return script.str();
}

}  // namespace kelpo::testing
