// Whether a window can be shown at all, asked before any window library loads.
#pragma once

#include <optional>
#include <string>

namespace kelpo {

// Why no window can open here (no X display, no Wayland), or nothing when
// one may. A video driver named in SDL_VIDEODRIVER is taken at its word.
std::optional<std::string> missing_display();

// A Wayland compositor to talk to (WAYLAND_DISPLAY, or its default socket).
bool wayland_available();

// Why no window opened in a Wayland session that offers no X server, and what to do.
std::string wayland_without_x();

// The line kelpo stops with when there is no display.
std::string no_display_message(const std::string& why);

}  // namespace kelpo
