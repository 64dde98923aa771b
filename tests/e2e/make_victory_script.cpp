// Writes the script that plays the whole game to its victory:
//   make_victory_script DATA_DIR SOLUTIONS > tests/e2e/victory.script
// SOLUTIONS has one line per stage: a token per pass of the stage loop, the
// keys typed before its first read (R right, L left, U up) or "." for none.
// The game itself is played, in-process, by a bot that types each token at
// the top of its pass; the platform's recorder writes the keys as "@N" lines.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/bot.h"

namespace {

using namespace kelpo;

std::vector<std::vector<std::string>> read_solutions(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file);
  std::vector<std::vector<std::string>> stages;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream tokens(line);
    std::vector<std::string> passes;
    for (std::string token; tokens >> token;) passes.push_back(token);
    if (!passes.empty()) stages.push_back(std::move(passes));
  }
  return stages;
}

std::vector<Key> keys_of(const std::string& token) {
  std::vector<Key> keys;
  for (char c : token) {
    if (c == 'R') keys.push_back(key_right);
    else if (c == 'L') keys.push_back(key_left);
    else if (c == 'U') keys.push_back(key_up);
    else if (c != '.') throw std::runtime_error("unknown key in a pass: " + token);
  }
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_victory_script DATA_DIR SOLUTIONS\n";
    return 2;
  }
  try {
    const auto solutions = read_solutions(argv[2]);
    testing::Bot bot;
    auto pc = std::make_unique<Platform>(bot);
    auto game = std::make_unique<Game>(*pc);
    pc->files.root = argv[1];
    pc->trace_out = &bot.trace;
    bot.game = game.get();
    // A last key, one the menu ignores, read by the menu after the victory:
    // the replay is sure to end with the menu waiting.
    bot.answers = {{"screen mode=text", key_enter}, {"menu", key_enter}, {"victory", key_enter}, {"menu", key_space}};
    int stage = 0;
    std::size_t pass = 0;
    bot.pass_keys = [&](const Game& g) {
      if (g.stage_number != stage) {
        stage = g.stage_number;
        pass = 0;
      }
      const auto index = static_cast<std::size_t>(stage - 1);
      if (index >= solutions.size() || pass >= solutions[index].size()) return std::vector<Key>{};
      return keys_of(solutions[index][pass++]);
    };

    std::ostringstream script;
    pc->record_out = &script;
    try {
      run_program(*game);
    } catch (const ProgramEnd&) {
    }
    const auto events = bot.events();
    const bool won = std::find(events.begin(), events.end(), "game-over reason=victory") != events.end();
    if (!won || events.back() != "menu") {
      std::cerr << "make_victory_script: the solutions do not win the game; its trace:\n" << bot.trace_text();
      return 1;
    }
    std::cout << "# Plays every stage of the shipped game, the victory sequence, and back to the menu.\n"
                 "# Written by make_victory_script from tests/stage/solutions.txt; run it again when\n"
                 "# the stages change:\n"
                 "#   build/tests/make_victory_script build/run tests/stage/solutions.txt > tests/e2e/victory.script\n"
              << script.str();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "make_victory_script: " << error.what() << '\n';
    return 1;
  }
}
