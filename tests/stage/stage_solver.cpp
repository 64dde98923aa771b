// Finds winning passes for every stage of a stage file by a breadth-first
// search over the hero's states, each pass played by the real moves.
//
//   stage_solver DIR [--without TOKEN,...]   one solutions line per stage
//   stage_solver DIR --script FIRST_READ SOLUTIONS   the "@N key" script
//
// DIR holds ind/kelpo.stg. --without leaves tokens out of the search: a
// stage that needs them then shows as unsolvable.
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <queue>
#include <set>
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

std::optional<std::vector<std::string>> solve(PlayRig& rig, const Where& start, const std::vector<std::string>& tokens,
                                              Where& end) {
  std::map<Where, std::pair<Where, std::string>> came_from;
  std::queue<Where> todo;
  todo.push(start);
  came_from[start] = {start, ""};
  while (!todo.empty()) {
    const Where here = todo.front();
    todo.pop();
    for (const auto& keys : tokens) {
      place(rig.hero, here);
      if (play_pass(rig, keys) == PassOutcome::Defeated) continue;
      if (!rig.pc.keyboard.buffer.empty()) {
        rig.pc.keyboard.buffer.clear();
        continue;  // keys left over would belong to the next pass
      }
      const Where next = where_of(rig.hero);
      if (came_from.count(next) != 0) continue;
      came_from[next] = {here, keys};
      if (next.x == 300) {
        std::vector<std::string> passes;
        for (Where w = next; !(w == start); w = came_from[w].first) passes.push_back(came_from[w].second);
        std::reverse(passes.begin(), passes.end());
        end = next;
        return passes;
      }
      todo.push(next);
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: stage_solver DIR [--without TOKEN,...] | DIR --script FIRST_READ SOLUTIONS\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::vector<std::string> tokens = all_tokens;
  try {
    if (argc == 5 && std::string(argv[2]) == "--script") {
      std::cout << solutions_script(dir, read_solutions(argv[4]), std::stoull(argv[3]));
      return 0;
    }
    if (argc == 4 && std::string(argv[2]) == "--without") {
      std::stringstream list(argv[3]);
      for (std::string t; std::getline(list, t, ',');) tokens.erase(std::remove(tokens.begin(), tokens.end(), t), tokens.end());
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
      carried = end;
    }
    return unsolved == 0 ? 0 : 1;
  } catch (const GameError& e) {
    std::cerr << "stage_solver: " << e.what() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "stage_solver: " << e.what() << '\n';
  }
  return 1;
}
