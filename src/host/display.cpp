// No display, no window: say so at once rather than run invisibly.
#include "host/display.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kelpo {

namespace {

// Judges from environment variables and one socket path whether a window can be tried, and words
// the messages for when it cannot. missing_display returns nothing at the first sign of a display,
// otherwise a reason that fits the why of no_display_message. A variable set to an empty text
// counts as unset.
bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool wayland_available() {
  if (set("WAYLAND_DISPLAY")) return true;
  // Wayland's default socket answers even without WAYLAND_DISPLAY.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // The null test comes first, as no path may be built from a null pointer.
  return runtime != nullptr && *runtime != '\0' &&
         std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", error);
}

std::optional<std::string> missing_display() {
  if (set("SDL_VIDEODRIVER") || set("DISPLAY") || wayland_available()) return std::nullopt;
  return std::string("DISPLAY and WAYLAND_DISPLAY are not set");
}

std::string wayland_without_x() {
  return "a Wayland session with no X server: kelpo needs an X server or XWayland; install XWayland "
         "(Debian: apt install xwayland) and log in again, or start an X session";
}

std::string no_display_message(const std::string& why) {
  return "no display to open a window on (" + why + "); kelpo --headless plays without one";
}

}  // namespace kelpo
