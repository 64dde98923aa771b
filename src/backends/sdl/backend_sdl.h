// The window backend: SDL2 window, keyboard and gamepad, real clock.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/backend.h"

namespace kelpo {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // initial window size as a multiple of 320x240; 0 picks one that fits
  std::filesystem::path screenshot_dir = ".";  // F12
};

// No usable video display (what stands in its place was not asked for).
struct NoDisplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws NoDisplay without a display, std::runtime_error when no window can be opened.
std::unique_ptr<Backend> make_window_backend(const WindowOptions& options);

}  // namespace kelpo
