// What the game tells its host about what it shows (the window's title and
// notes, the page beside the canvas, the progress kept between runs), and the
// one thing it asks back: where the next game starts. Plain data; nothing of
// the emulated PC depends on it.
#pragma once

#include <functional>
#include <string>

namespace kelpo {

enum class Scene {
  None,     // nothing said yet
  Intro,    // the intro waits for Enter
  Menu,     // the menu's key loop
  Stage,    // a stage is played
  Defeat,   // the defeat screen waits for Enter
  Victory,  // the victory sequence
  Picture,  // the picture screen
};

struct NowPlaying {
  Scene scene = Scene::None;
  int stage = 0;     // Stage and Defeat: the stage of this game
  std::string name;  // its name: the rest of its "[ STG" line
  bool operator==(const NowPlaying&) const = default;
};

// Both optional: a headless run has neither.
struct GameHost {
  std::function<void(const NowPlaying&)> now_playing;
  // Asked when Jouer is chosen: the stage the player picked for this game, 0 for none.
  std::function<int()> picked_stage;
};

}  // namespace kelpo
