/*
 * Decides whether a stage can be finished and adds what it finds to the problems list. The search
 * by hand comes first, and only its failure leads to the looser search by reads. WayCheck carries
 * the state between calls: each search starts from the facing, flags and key time the one before
 * left there, so stages must be searched in the order they are played.
 */
#include "check_ways.h"

#include <cmath>
#include <string>

namespace kelpo::stage_tools {

namespace {

std::string ms_text(double ms) { return std::to_string(std::lround(ms)) + " ms"; }

}  // namespace

void check_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                      std::vector<Problem>& problems) {
  // The search reads and updates ways when it is called, so an around that skips it has to set
  // carried and entry_ms for the next stage itself.
  if (ways.around) {
    ways.around(rig, stage, stage_line, problems, [&] { search_stage_ways(rig, x, y, stage, stage_line, ways, problems); });
    return;
  }
  search_stage_ways(rig, x, y, stage, stage_line, ways, problems);
}

void search_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                       std::vector<Problem>& problems) {
  ++ways.stages;
  const HeroSpot start{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), ways.carried.facing,
                       ways.carried.airborne, ways.carried.landing};
  ways.way = solve_stage_by_hand(rig, start, ways.hand, ways.entry_ms);
  ways.finishable = ways.way.has_value();
  if (const auto& way = ways.way) {
    ways.carried = way->way.spots.back();
    ways.entry_ms = way->end_ms;
    ways.narrowest_ms = std::min(ways.narrowest_ms, way->narrowest_ms);
    if (way->narrowest_key && way->narrowest_ms < tight_window_ms) {
      // k counts from 0 and the text from 1: with k = 2 the message speaks of key 3 and names
      // keys[1] as the one before it.
      const std::size_t k = *way->narrowest_key;
      const TimedKey& key = way->keys[k];
      problems.push_back(Problem{
          stage_line, stage, false,
          "hard to time: in its way by hand (kelpo-stage solve) key " + std::to_string(k + 1) + ", " +
              key_word(key.key) + " in the pass " + pass_text(way->way.passes[key.pass]) + ", must come " +
              window_text(key) + " after " +
              (k == 0 ? std::string("the key before it") : "the " + key_word(way->keys[k - 1].key) + " before it") +
              ": a window of " + ms_text(key.width_ms()) + ", under " + ms_text(tight_window_ms)});
    }
    return;
  }
  // Neither branch below has an end time to hand on, so the next stage starts from 0.
  ways.entry_ms = 0.0;
  if (const auto by_reads = solve_stage(rig, start)) {
    ways.finishable = true;
    ways.carried = by_reads->spots.back();
    problems.push_back(Problem{stage_line, stage, true,
                               "no person can finish this stage: every way to the right-hand edge needs two keys "
                               "pressed together, or a key pressed before the game can take it "
                               "(kelpo-stage solve --timing reads shows one)"});
    return;
  }
  ways.carried = HeroSpot{};
  problems.push_back(Problem{stage_line, stage, true,
                             "this stage cannot be finished: no way to the right-hand edge with walks and jumps "
                             "steered at any rise, up to three steering keys a jump"});
}

}  // namespace kelpo::stage_tools
