// What each stage of a file asks of the player, as the hand solver measures
// it: the techniques it cannot be finished without, how many keys, how tight
// its tightest key is, and how many places fall straight into a pit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rate.h"
#include "timing.h"

namespace kelpo::stage_tools {

struct StageCurve {
  int number = 0;
  std::string name;     // the rest of its "[ STG" line, after the bracket
  bool by_hand = false;  // a way by hand was found; the rest is only meaningful then
  HumanWay way;
  unsigned needs = 0;  // the techniques of its easiest way (easiest_way)
  int fatal_places = 0;  // empty cells from which a straight fall ends in the bottom row
  // rate's figures: the % of tries won with keys in motion off by 40 and
  // 60 ms (one standard deviation), and the mashing that wins it.
  double won_at_40 = 0.0;
  double won_at_60 = 0.0;
  std::optional<Mashing> mashed;
};

// The tries a stage at each error that the curve's rates play.
inline constexpr int curve_tries = 100;

// The way by hand, every window at least tight_window_ms, that uses only the
// easiest techniques it can (hop, steer at the third rise, at the second,
// several steering keys, straddle, steer at the first rise, each allowing
// those before it); none when even all of them leave a key too tight.
std::optional<HumanWay> easiest_way(PlayRig& rig, const HeroSpot& start, const HandOptions& options,
                                    double entry_ms);

// Empty cells over a pit with nothing solid between them and it.
int fatal_places(const StageMap& map);

// Every stage of the file, played in order as one game.
std::vector<StageCurve> stage_curve(const std::filesystem::path& file, const HandOptions& options = {});

// The curve as a Markdown table.
std::string curve_table(const std::vector<StageCurve>& curve);

}  // namespace kelpo::stage_tools
