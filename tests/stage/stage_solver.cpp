// Finds winning passes for every stage of a stage file by a search over the
// hero's states, each pass played by the real moves.
//
//   stage_solver DIR [--without TOKEN,...] [--whole-columns] [--states]
//       one solutions line per stage
//   stage_solver DIR --script FIRST_READ SOLUTIONS
//       the "@N key" script of a whole game
//
// DIR holds ind/kelpo.stg. --without leaves tokens out of the search, and
// --whole-columns every pass that ends straddling: a stage that needs them
// then shows as unsolvable.
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <queue>
#include <sstream>

#include "stage_play.h"

using namespace kelpo;
using namespace kelpo::testing;

namespace {

// What a player can type: walk, jump, and a steering key pressed during the
// first or the second rise (the U before it stands for the rise that reads no
// steering key).
const std::vector<std::string> all_tokens = {".", "R", "L", "U", "UUR", "UUL", "UUUR", "UUUL"};

struct Where {
  std::int16_t x, y, facing, airborne, landing;
  auto operator<=>(const Where&) const = default;
};

Where where_of(const HeroState& h) { return Where{h.x, h.y, h.facing, h.airborne, h.landing}; }

void place(HeroState& h, const Where& w) {
  h = HeroState{};
  h.x = w.x;
  h.y = w.y;
  h.facing = w.facing;
  h.airborne = w.airborne;
  h.landing = w.landing;
}

// Fewest keys first (the player's effort), then fewest passes.
int cost_of(const std::string& keys) { return (keys == "." ? 0 : 1000 * static_cast<int>(keys.size())) + 1; }

bool whole_columns_only = false;
bool show_states = false;  // --states: where each pass leaves the hero

std::optional<std::vector<std::string>> solve(PlayRig& rig, const Where& start, const std::vector<std::string>& tokens,
                                              Where& end) {
  std::map<Where, std::pair<Where, std::string>> came_from;
  std::map<Where, int> best;
  using Entry = std::pair<int, Where>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> frontier;
  frontier.push({0, start});
  best[start] = 0;
  while (!frontier.empty()) {
    const auto [cost, here] = frontier.top();
    frontier.pop();
    if (cost != best[here]) continue;
    if (here.x == 300 && !(here == start)) {
      std::vector<std::string> passes;
      for (Where w = here; !(w == start); w = came_from[w].first) passes.push_back(came_from[w].second);
      std::reverse(passes.begin(), passes.end());
      end = here;
      return passes;
    }
    for (const auto& keys : tokens) {
      place(rig.hero, here);
      const bool lost = play_pass(rig, keys) == PassOutcome::Defeated;
      // Keys left over would belong to the next pass: not a pass of its own.
      const bool keys_left = !rig.pc.keyboard.buffer.empty();
      rig.pc.keyboard.buffer.clear();
      if (lost || keys_left) continue;
      const Where next = where_of(rig.hero);
      if (whole_columns_only && next.x % 20 != 0) continue;
      const int next_cost = cost + cost_of(keys);
      if (const auto it = best.find(next); it != best.end() && it->second <= next_cost) continue;
      best[next] = next_cost;
      came_from[next] = {here, keys};
      frontier.push({next_cost, next});
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: stage_solver DIR [--without TOKEN,...] [--whole-columns] [--states]\n"
                 "       stage_solver DIR --script FIRST_READ SOLUTIONS\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::vector<std::string> tokens = all_tokens;
  try {
    if (argc == 5 && std::string(argv[2]) == "--script") {
      std::cout << solutions_script(dir, read_solutions(argv[4]), std::stoull(argv[3]));
      return 0;
    }
    for (int i = 2; i < argc; ++i) {
      const std::string option = argv[i];
      if (option == "--whole-columns") {
        whole_columns_only = true;
      } else if (option == "--states") {
        show_states = true;
      } else if (option == "--without" && i + 1 < argc) {
        std::stringstream list(argv[++i]);
        for (std::string t; std::getline(list, t, ',');) {
          tokens.erase(std::remove(tokens.begin(), tokens.end(), t), tokens.end());
        }
      } else {
        std::cerr << "stage_solver: unknown option " << option << '\n';
        return 2;
      }
    }
    PlayRig rig;
    open_stage_file(rig, dir);
    int number = 0;
    int unsolved = 0;
    Where carried{0, 0, 0, 0, 0};
    while (next_stage(rig)) {
      ++number;
      const Where start{rig.hero.x, rig.hero.y, carried.facing, carried.airborne, carried.landing};
      Where end{};
      const auto passes = solve(rig, start, tokens, end);
      if (!passes) {
        std::cout << "# stage " << number << ": no way found\n";
        ++unsolved;
        carried = start;
        continue;
      }
      for (const auto& p : *passes) std::cout << p << ' ';
      std::cout << "# stage " << number << ", " << passes->size() << " passes\n";
      if (show_states) {
        place(rig.hero, start);
        for (const auto& p : *passes) {
          const bool lost = play_pass(rig, p) == PassOutcome::Defeated;
          std::cout << "#   " << p << (lost ? " lost" : "") << " -> column " << rig.hero.x / 20.0 + 1 << " row "
                    << rig.hero.y / 20 + 1 << (rig.hero.airborne != 0 ? " airborne" : "")
                    << (rig.hero.landing != 0 ? " landing" : "") << '\n';
        }
      }
      carried = end;
    }
    return unsolved == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "stage_solver: " << e.what() << '\n';
  }
  return 1;
}
