// What the window module exports to the program that loads it.
#pragma once

#include <memory>

#include "backends/sdl/backend_sdl.h"

namespace kelpo {

inline constexpr const char* window_module_file = "kelpo-window.so";
inline constexpr const char* window_factory_symbol = "kelpo_make_window_backend";

// Fills out with a new window backend; throws as make_window_backend does.
using WindowBackendFactory = void(const WindowOptions& options, std::unique_ptr<Backend>& out);

}  // namespace kelpo
