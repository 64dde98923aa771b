// The window backend: SDL2 window, keyboard and gamepad, real clock.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "script/script.h"
#include "host/settings.h"
#include "platform/backend.h"

namespace kelpo {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // initial window size as a multiple of 320x240; 0 picks one that fits
  std::filesystem::path screenshot_dir = ".";  // F12
  std::optional<WindowSize> size;              // the size to open at, when remembered (scale 0)
  ScalingMode scaling = ScalingMode::Sharp;
  std::map<std::string, Key> keys;         // host key names to PC keys; others type what they show
  std::map<std::string, Key> pad_buttons;  // empty: the d-pad, A/Start, B/Back
  std::vector<ScriptEvent> replay;         // a recording to play instead of the player's keys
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
