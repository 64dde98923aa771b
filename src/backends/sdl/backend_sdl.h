// The window backend: SDL2 window, keyboard and gamepad, real clock.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/backend.h"

namespace kelpo {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // initial window size as a multiple of 320x240; 0 picks one that fits
  std::filesystem::path screenshot_dir = ".";  // F12
};

// Throws std::runtime_error when no window can be opened.
std::unique_ptr<Backend> make_window_backend(const WindowOptions& options);

}  // namespace kelpo
