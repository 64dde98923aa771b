// The window backend: SDL2 window, keyboard and gamepad, real clock.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "game/now_playing.h"
#include "script/script.h"
#include "host/settings.h"
#include "platform/backend.h"

namespace kelpo {

// What the game shows and where the player wants the next game to start,
// kept by the program and read (F2: changed) by its window.
struct WindowPlay {
  NowPlaying now;                        // what the game said last
  std::uint64_t told = 0;                // how often it has spoken: a new word starts the Enter note's wait
  std::vector<std::string> stage_names;  // the stage file's, stage 1 first
  int furthest = 1;                      // the furthest stage reached, this run and before
  int first_stage = 1;                   // --stage: where a game starts unless F2 says otherwise
  int picked = 0;                        // the stage F2 picked, 0: none
  bool can_pick = false;                 // F2 is offered (not while recording or replaying)
};

// The window's title: "kelpo", then "replay" and the stage played, in plain ASCII.
std::string window_title(bool replaying, const NowPlaying& now, Language language);
// The menu's note for F2 (code page 437), empty when there is nothing to pick.
std::string start_pick_note(const WindowPlay& play, Language language);

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // initial window size as a multiple of 320x240; 0 picks one that fits
  std::filesystem::path screenshot_dir = ".";  // F12
  std::optional<WindowSize> size;              // the size to open at, when remembered (scale 0)
  ScalingMode scaling = ScalingMode::Sharp;
  Language language = Language::French;    // the notes'
  std::map<std::string, Key> keys;         // host key names to PC keys; others type what they show
  std::map<std::string, Key> pad_buttons;  // empty: the d-pad, A/Start, B/Back
  std::vector<ScriptEvent> replay;         // a recording to play instead of the player's keys
  WindowPlay* play = nullptr;              // the title, the notes and F2 follow it; outlives the window
  // Told on quit whether the window was fullscreen, and its size if the player changed it.
  std::function<void(bool fullscreen, std::optional<WindowSize> resized)> on_quit;
};

// No usable video display (what stands in its place was not asked for).
struct NoDisplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws NoDisplay without a display, std::runtime_error when no window can be opened.
std::unique_ptr<Backend> make_window_backend(const WindowOptions& options);

}  // namespace kelpo
