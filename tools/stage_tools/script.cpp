#include "script.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "script/script.h"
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
  script << key_line_at_read(intro_read, key_enter) << key_line_at_read(menu_read, key_enter);
  const std::uint64_t base = rig.pc.keyboard_reads;
  const auto read_number = [&] { return first_pass_read + (rig.pc.keyboard_reads - base); };
  int number = first_stage;
  for (const auto& passes : ways) {
    if (!next_stage(rig)) throw std::runtime_error("more ways than stages");
    script << "# stage " << number << '\n';
    for (const Pass& pass : passes) {
      const std::uint64_t top = read_number();
      for (const auto& [read, key] : pass_keys(pass)) {
        script << key_line_at_read(top + static_cast<std::uint64_t>(read) - 1, key);
      }
      if (play_pass(rig, pass) != PassOutcome::Played) {
        throw std::runtime_error("stage " + std::to_string(number) + " is lost on the way");
      }
    }
    if (!at_finish(rig.game.hero)) throw std::runtime_error("stage " + std::to_string(number) + " is not finished");
    read_key(rig.pc);  // the pass that changes the stage
    ++number;
  }
  if (next_stage(rig)) throw std::runtime_error("no way for stage " + std::to_string(number));
  const std::uint64_t victory = read_number();
  script << "# the victory, then the menu\n"
         << key_line_at_read(victory, key_enter) << key_line_at_read(victory + victory_to_menu_reads, key_space);
  return script.str();
}

namespace {

// When a hand presses the keys around the stages, in ticks since the program
// started: the intro's Enter once its text is shown, the menu's once the menu
// has faded in (after some 77 ticks), the first stage's first key once the
// stage has faded in (after some 127 ticks). Keys typed during a fade wait in
// the buffer, so these need only come late enough.
constexpr double intro_enter_tick = 9.0;
constexpr double menu_enter_tick = 120.0;
constexpr double first_key_tick = 200.0;
// The victory runs some 616 ticks before it waits for a key; the menu
// follows it some 50 ticks later.
constexpr double victory_key_ticks = 700.0;
constexpr double menu_key_ticks = 100.0;

std::string tick_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", ms / tick_ms);
  return text;
}

}  // namespace

std::string timed_script(const std::vector<HumanWay>& ways, int first_stage,
                         const std::function<double(std::size_t)>& shift) {
  std::ostringstream script;
  script << tick_text(intro_enter_tick * tick_ms) << " key enter\n" << tick_text(menu_enter_tick * tick_ms)
         << " key enter\n";
  // A key pressed with the hero at rest starts a run of moves; the keys of
  // the run are read at moments fixed by its first key, so each is timed
  // from that key, and a key off its planned moment moves no other.
  double last_ms = 0.0;
  double run_ms = 0.0;
  std::size_t count = 0;
  int number = first_stage;
  for (const HumanWay& way : ways) {
    script << "# stage " << number++ << '\n';
    for (std::size_t k = 0; k < way.keys.size(); ++k) {
      const TimedKey& key = way.keys[k];
      const double width = key.at_rest() ? 2.0 * rest_pause_ms : key.width_ms();
      const double off = shift ? shift(count) * width : 0.0;
      // A stage that starts in motion times its first keys from the last key before it.
      if (k == 0 && !key.at_rest()) run_ms = last_ms;
      if (key.at_rest()) {
        last_ms = (count == 0 ? first_key_tick * tick_ms : last_ms + key.delay_ms) + off;
        run_ms = last_ms;
      } else {
        last_ms = run_ms + key.delay_ms + off;
      }
      ++count;
      script << tick_text(last_ms) << " key " << key_name(key.key) << "  # ";
      if (key.at_rest()) {
        script << "at rest, " << window_text(key) << '\n';
      } else {
        script << std::lround(key.delay_ms) << " ms after the run's first key (" << window_text(key) << ")\n";
      }
    }
    if (way.keys.empty()) throw std::runtime_error("stage " + std::to_string(number - 1) + " needs no key");
  }
  // The next stage's first key is timed from this stage's last; the victory
  // comes with the read that ends the last stage.
  if (!ways.empty()) last_ms += ways.back().end_ms;
  script << "# the victory, then the menu\n"
         << tick_text(last_ms + victory_key_ticks * tick_ms) << " key enter\n"
         << tick_text(last_ms + (victory_key_ticks + menu_key_ticks) * tick_ms) << " key space\n";
  return script.str();
}

}  // namespace kelpo::stage_tools
