// The shortest way through a stage that a search over the hero's states
// finds, every pass played by the game's own moves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "play.h"

namespace kelpo::stage_tools {

// What of the hero carries from one pass to the next.
struct HeroSpot {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t facing = 0;
  std::int16_t airborne = 0;
  std::int16_t landing = 0;
  bool operator==(const HeroSpot&) const = default;
};

HeroSpot spot_of(const HeroState& hero);
void place(HeroState& hero, const HeroSpot& spot);

// The moves a way may need, as flags.
enum Technique : unsigned {
  hop = 1U << 0,          // a jump without steering
  straddle = 1U << 1,     // a jump started half a cell over, between two columns
  steer_rise_1 = 1U << 2,
  steer_rise_2 = 1U << 3,
  steer_rise_3 = 1U << 4,
  several_keys = 1U << 5,  // more than one steering key in one jump
  // A straddle jump made in mid-air, as he comes down between two columns:
  // jump after jump, he crosses a stage without ever landing.
  straddle_flight = 1U << 6,
};
inline constexpr int technique_count = 7;
// Their names for people, in the order of the flags.
std::vector<std::string> technique_names(unsigned techniques);

struct Way {
  std::vector<Pass> passes;
  std::vector<HeroSpot> spots;  // where each pass left the hero
  unsigned techniques = 0;
  int keys = 0;
};

// Every pass the solver tries: walks, waits, jumps plain or steered at each
// rise, with up to two more steering keys.
const std::vector<Pass>& solver_passes();

// The way through the stage rig.stage holds, from start to the right-hand
// edge, that needs the easiest techniques (in the order walk, hop, steer at
// rise 1, 2, 3, straddle, several steering keys), and among those the fewest
// keys, then the fewest passes. None when every place the hero can reach
// with the solver's passes was tried; places_searched then says how many.
std::optional<Way> solve_stage(PlayRig& rig, const HeroSpot& start, std::size_t* places_searched = nullptr);

// The techniques a sequence of passes uses, played from start on map.
unsigned techniques_of(const std::vector<Pass>& passes, const std::vector<HeroSpot>& spots, const HeroSpot& start,
                       const StageMap& map);

// Straddling with nothing solid under him: both cells below empty, or none
// at all in the bottom row.
bool straddling_in_the_air(const HeroSpot& spot, const StageMap& map);

}  // namespace kelpo::stage_tools
