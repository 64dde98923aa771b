// Ways through a stage as a person's hands play them: keys pressed at
// moments of real time, never two at once, in runs.
//
// The game reads the keyboard at moments set by its moves, and the moves
// wait for the clock's ticks, so a key is taken by the first read after its
// press. A run starts with a key pressed while the hero stands still, with
// nothing under way: it may come at any time after he came to rest. The keys
// pressed while he moves follow it, and a person times them from what he
// sees, from the run's first key: each key's window is a span of delays
// after the run's first key, and the windows of a run hold jointly: any
// choice of every key within its window, at any phase of the clock's tick,
// plays the same way.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "solver.h"

namespace kelpo::stage_tools {

// One tick of the BIOS clock, as the emulated PC counts it.
inline const double tick_ms = static_cast<double>(tick_time_ns(1.0)) / 1e6;
inline constexpr double default_gap_ms = 50.0;
// The end of the window of a key pressed with the hero at rest.
inline constexpr double open_end = std::numeric_limits<double>::infinity();
// How long after the hero comes to rest a planned key is pressed.
inline constexpr double rest_pause_ms = 250.0;
// Below this the checker warns that a key is hard to time.
inline constexpr double tight_window_ms = 100.0;

struct HandOptions {
  double gap_ms = default_gap_ms;  // the shortest time between two presses
  unsigned techniques = ~0U;       // the techniques a way may use (flags of Technique)
};

// One key of a way, as it is pressed.
// One key of a way, as it is pressed.
struct TimedKey {
  Key key;
  std::size_t pass = 0;  // the pass of the way that reads it
  // Its window. A key at rest: from earliest_ms after the key before it
  // (that key anywhere in its window) on. A key in motion: the delays after
  // its run's first key that give the same way.
  double earliest_ms = 0.0;
  double latest_ms = open_end;
  // The planned delay, after the same key: the middle of the window (at
  // rest: rest_pause_ms after its start).
  double delay_ms = 0.0;
  bool at_rest() const { return latest_ms == open_end; }
  double width_ms() const { return latest_ms - earliest_ms; }
};

struct HumanWay {
  Way way;
  std::vector<TimedKey> keys;
  // The narrowest window of its keys, and which key has it; none when every
  // key is pressed with the hero at rest.
  double narrowest_ms = open_end;
  std::optional<std::size_t> narrowest_key;
  // The most keys in a run: keys in a row with no rest between them.
  int longest_run = 0;
  // From the press of its last key (at the earliest of its window) to the
  // read that ends the stage: the next stage's first key comes after.
  double end_ms = 0.0;
};

// The most forgiving way through the stage in rig.stage from start: the
// widest narrowest window, then the shortest longest run (a way with places
// to stop), then the fewest keys, then the fewest passes.
// entry_ms: from the last key pressed before the stage to its first read.
// None when no way can be played by hand; places_searched then says how many
// states of the hero and the clock were tried.
std::optional<HumanWay> solve_stage_by_hand(PlayRig& rig, const HeroSpot& start, const HandOptions& options,
                                            double entry_ms = 0.0, std::size_t* places_searched = nullptr);

// "50 to 165 ms" or "from 110 ms".
std::string window_text(const TimedKey& key);

// The runs of a way: for each key, the index of its run's first key.
std::vector<std::size_t> run_starts(const HumanWay& way);

}  // namespace kelpo::stage_tools
