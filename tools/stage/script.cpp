#include "script.h"

#include <sstream>
#include <stdexcept>

#include "solver.h"

namespace kelpo::stage_tools {

namespace {

// The intro waits for Enter at the first read, the menu takes Enter at the
// second; the first pass of the first stage reads the third.
constexpr std::uint64_t intro_read = 1;
constexpr std::uint64_t menu_read = 2;
constexpr std::uint64_t first_pass_read = 3;
// After the victory's key the game flushes the keyboard (14 reads); the
// menu's first read follows.
constexpr std::uint64_t victory_to_menu_reads = 15;

}  // namespace

std::string winning_script(const std::filesystem::path& file, int first_stage,
                           const std::vector<std::vector<Pass>>& ways) {
  PlayRig rig;
  open_stage_file(rig, file);
  skip_stages(rig, first_stage);
  std::ostringstream script;
  script << "@" << intro_read << " key enter\n@" << menu_read << " key enter\n";
  const std::uint64_t base = rig.pc.keyboard_reads;
  const auto read_number = [&] { return first_pass_read + (rig.pc.keyboard_reads - base); };
  int number = first_stage;
  for (const auto& passes : ways) {
    if (!next_stage(rig)) throw std::runtime_error("more ways than stages");
    script << "# stage " << number << '\n';
    for (const Pass& pass : passes) {
      const std::uint64_t top = read_number();
      for (const auto& [read, key] : pass_keys(pass)) {
        script << '@' << top + static_cast<std::uint64_t>(read) - 1 << " key " << key_name(key) << '\n';
      }
      if (play_pass(rig, pass) != PassOutcome::Played) {
        throw std::runtime_error("stage " + std::to_string(number) + " is lost on the way");
      }
    }
    if (rig.hero.x != hero_rightmost_x) throw std::runtime_error("stage " + std::to_string(number) + " is not finished");
    read_key(rig.pc);  // the pass that changes the stage
    ++number;
  }
  if (next_stage(rig)) throw std::runtime_error("no way for stage " + std::to_string(number));
  const std::uint64_t victory = read_number();
  script << "# the victory, then the menu\n@" << victory << " key enter\n@" << victory + victory_to_menu_reads
         << " key space\n";
  return script.str();
}

}  // namespace kelpo::stage_tools
