#include "solver.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>

#include "hero/hero.h"

namespace kelpo::stage_tools {

namespace {

// Fewest keys first (the player's effort), then fewest passes.
int cost_of(const Pass& pass) { return 1000 * key_count(pass) + 1; }

// A spot as one number; the top bit marks a spot that finishes the stage.
constexpr std::uint64_t finished_bit = 1ULL << 63;
std::uint64_t key_of(const HeroSpot& s) {
  return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.x)) << 32) |
         (static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.y)) << 16) |
         (static_cast<std::uint64_t>(s.facing & 0xFF) << 8) | (static_cast<std::uint64_t>(s.airborne & 0xF) << 4) |
         static_cast<std::uint64_t>(s.landing & 0xF);
}

std::vector<Pass> make_solver_passes() {
  std::vector<Pass> passes(4);
  passes[1].move = Pass::Move::Right;
  passes[2].move = Pass::Move::Left;
  passes[3].move = Pass::Move::Jump;
  for (int rise = 1; rise <= 3; ++rise) {
    for (const char steer : {'R', 'L'}) {
      for (const std::string more : {"", "R", "L", "RR", "RL", "LR", "LL"}) {
        passes.push_back(Pass{Pass::Move::Jump, rise, steer, more});
      }
    }
  }
  return passes;
}

}  // namespace

HeroSpot spot_of(const HeroState& hero) { return HeroSpot{hero.x, hero.y, hero.facing, hero.airborne, hero.landing}; }

void place(HeroState& hero, const HeroSpot& spot) {
  hero = HeroState{};
  hero.x = spot.x;
  hero.y = spot.y;
  hero.facing = spot.facing;
  hero.airborne = spot.airborne;
  hero.landing = spot.landing;
}

std::vector<std::string> technique_names(unsigned techniques) {
  static const char* const names[technique_count] = {
      "hop", "straddle", "steer at rise 1", "steer at rise 2", "steer at rise 3", "several steering keys",
      "straddle chained into a flight"};
  std::vector<std::string> out;
  for (int i = 0; i < technique_count; ++i) {
    if ((techniques & (1U << i)) != 0) out.emplace_back(names[i]);
  }
  return out;
}

const std::vector<Pass>& solver_passes() {
  static const std::vector<Pass> passes = make_solver_passes();
  return passes;
}

bool straddling_in_the_air(const HeroSpot& spot, const StageMap& map) {
  if (spot.x % 20 == 0) return false;
  // Dipped into the bottom row, low over the water, he has nothing under
  // him: a jump from there is a flight, taken before the row's death.
  if (spot.y >= 180) return true;
  const int cell = stage_columns * (spot.y / 20 + 1) + spot.x / 20 + 1;
  return map[static_cast<std::size_t>(cell)] == 0 && map[static_cast<std::size_t>(cell + 1)] == 0;
}

unsigned techniques_of(const std::vector<Pass>& passes, const std::vector<HeroSpot>& spots, const HeroSpot& start,
                       const StageMap& map) {
  unsigned t = 0;
  HeroSpot before = start;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const Pass& p = passes[i];
    // A jump only starts from the ground or from a straddling fall.
    if (p.move == Pass::Move::Jump && before.airborne == 0 && before.x < hero_rightmost_x) {
      // From mid-air the straddle is a flight; from the ground a plain one.
      if (straddling_in_the_air(before, map)) {
        t |= straddle_flight;
      } else if (before.x % 20 != 0) {
        t |= straddle;
      }
      if (p.steer_rise == 0) t |= hop;
      if (p.steer_rise == 1) t |= steer_rise_1;
      if (p.steer_rise == 2) t |= steer_rise_2;
      if (p.steer_rise == 3) t |= steer_rise_3;
      if (!p.more.empty()) t |= several_keys;
    }
    if (i < spots.size()) before = spots[i];
  }
  return t;
}

namespace {

// The techniques from the easiest to the hardest; a way may use a harder one
// only when the stage cannot be finished with the easier ones.
int difficulty(const Pass& pass, const HeroSpot& from) {
  if (pass.move != Pass::Move::Jump) return 0;
  int level = 1;  // a hop
  if (pass.steer_rise == 1) level = 2;
  if (pass.steer_rise == 2) level = 3;
  if (pass.steer_rise == 3) level = 4;
  if (from.x % 20 != 0) level = std::max(level, 5);  // a straddle
  if (!pass.more.empty()) level = 6;
  return level;
}

std::optional<Way> solve_within(PlayRig& rig, const HeroSpot& start, int level, std::size_t& places) {
  struct Step {
    int cost = 0;
    std::uint64_t from = 0;
    std::uint32_t pass = 0;
    HeroSpot spot;
  };
  std::unordered_map<std::uint64_t, Step> best;
  using Entry = std::pair<int, std::uint64_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> frontier;
  const std::uint64_t start_key = key_of(start);
  best[start_key] = Step{0, start_key, 0, start};
  frontier.push({0, start_key});
  const auto& passes = solver_passes();
  while (!frontier.empty()) {
    const auto [cost, here_key] = frontier.top();
    frontier.pop();
    const Step here = best[here_key];
    if (cost != here.cost) continue;
    if ((here_key & finished_bit) != 0) {
      Way way;
      for (std::uint64_t k = here_key; k != start_key;) {
        const Step& s = best[k];
        way.passes.push_back(passes[s.pass]);
        way.spots.push_back(s.spot);
        k = s.from;
      }
      std::reverse(way.passes.begin(), way.passes.end());
      std::reverse(way.spots.begin(), way.spots.end());
      for (const Pass& p : way.passes) way.keys += key_count(p);
      way.techniques = techniques_of(way.passes, way.spots, start, rig.game.stage.map);
      return way;
    }
    for (std::uint32_t i = 0; i < passes.size(); ++i) {
      if (difficulty(passes[i], here.spot) > level) continue;
      place(rig.game.hero, here.spot);
      if (play_pass(rig, passes[i]) != PassOutcome::Played) continue;
      const HeroSpot next = spot_of(rig.game.hero);
      // The next pass's finish test ends the stage at the right-hand edge.
      const std::uint64_t next_key = key_of(next) | (at_finish(rig.game.hero) ? finished_bit : 0);
      const int next_cost = cost + cost_of(passes[i]);
      if (const auto it = best.find(next_key); it != best.end() && it->second.cost <= next_cost) continue;
      best[next_key] = Step{next_cost, here_key, i, next};
      frontier.push({next_cost, next_key});
    }
  }
  places = best.size();
  return std::nullopt;
}

}  // namespace

std::optional<Way> solve_stage(PlayRig& rig, const HeroSpot& start, std::size_t* places_searched) {
  std::size_t places = 0;
  for (int level = 0; level < technique_count + 1; ++level) {
    if (auto way = solve_within(rig, start, level, places)) return way;
  }
  if (places_searched != nullptr) *places_searched = places;
  return std::nullopt;
}

}  // namespace kelpo::stage_tools
