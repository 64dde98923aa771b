// The checker's look at the ways through each stage: whether a person can
// finish it, and how tight its keys are to time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "solver.h"
#include "timing.h"

namespace kelpo::stage_tools {

// What the check of one stage hands to the next (the hero's facing and
// flags carry over, and the time since the last key), and what the whole
// file came to.
struct WayCheck {
  HandOptions hand;
  bool mashing = false;  // warn of a stage that mashing wins (check_report: yes)
  HeroSpot carried;
  double entry_ms = 0.0;
  int jobs = 1;                      // stages looked at at once (check_ways_of)
  int stages = 0;                    // stages whose ways were looked for
  double narrowest_ms = open_end;    // over every stage's way by hand
  // The last stage searched: its way by hand, and whether any way finishes it.
  std::optional<HumanWay> way;
  bool finishable = false;
  // When set, called for each stage in place of its search, with the search
  // to run: lets a caller keep the results of stages it has seen.
  std::function<void(PlayRig& rig, int stage, int stage_line, std::vector<Problem>& problems,
                     const std::function<void()>& search)>
      around;
};

// What the name of a stage where a player rests says.
inline constexpr const char* rest_stage_words = "pour souffler";

// Where a defeat leaves the hero: back at the stage's start, his facing and
// flags as the fall into the pit set them (a fall on a whole column sets
// airborne and landing), facing right.
HeroSpot retry_spot(const HeroSpot& start);

// Whether a stage's way, found for its entry, also wins on a retry.
struct RetryCheck {
  bool same_way = true;
  // When not: "after a death the first Right covers a whole cell: this way
  // falls into the pit at column 7".
  std::string why;
  std::optional<HumanWay> way;  // the retry's own way, when one is needed
};

// Only a stage that can be lost is retried (none when no fall is fatal).
std::optional<RetryCheck> check_retry(PlayRig& rig, const HeroSpot& start, const HumanWay& entry_way,
                                      const HandOptions& options);

// The way a person takes through the stage in rig.stage, entered from
// start, that also wins on a retry after a death in it: the way by hand
// when it does; else, when a hop in place first makes both entries alike,
// that hop and then the retry's way. retry says what a retry makes of the
// way chosen (none when no fall is fatal).
struct BothWays {
  std::optional<HumanWay> way;
  std::optional<RetryCheck> retry;
};
BothWays solve_for_both_entries(PlayRig& rig, const HeroSpot& start, const HandOptions& options, double entry_ms,
                                std::size_t* places_searched = nullptr);

// The stage in rig.stage, its start at (x, y), whose [ STG line is
// stage_line: an error when no person can finish it, a warning when its
// way by hand has a window under tight_window_ms.
void check_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                      std::vector<Problem>& problems);
// The same, always searching.
void search_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                       std::vector<Problem>& problems);
// The same, always searching.
void search_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                       std::vector<Problem>& problems);

// One stage's ways to look for, as the reading of the file found it.
struct WayJob {
  Stage stage;  // its map, start and name
  int number = 0;
  int line = 0;         // its "[ STG" line
  bool fresh = false;   // the stage before it broke the game's run: nothing carries over
};

// The ways of the stages in order, as one game, as check_stage_ways looks
// for them (through ways.around when set, one at a time), else ways.jobs of
// them at once; the problems in the order of the jobs.
void check_ways_of(const std::vector<WayJob>& jobs, WayCheck& ways, std::vector<Problem>& problems);

}  // namespace kelpo::stage_tools
