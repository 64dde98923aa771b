// The checker's look at the ways through each stage: whether a person can
// finish it, and how tight its keys are to time.
#pragma once

#include <functional>
#include <optional>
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
  HeroSpot carried;
  double entry_ms = 0.0;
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

// The stage in rig.stage, its start at (x, y), whose [ STG line is
// stage_line: an error when no person can finish it, a warning when its
// way by hand has a window under tight_window_ms.
void check_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                      std::vector<Problem>& problems);
// The same, always searching.
void search_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                       std::vector<Problem>& problems);

}  // namespace kelpo::stage_tools
