// Xlib calls its I/O error handler when the connection to the X server is
// lost, then exits; ours says so the way kelpo reports everything.
#include "backends/sdl/lost_display.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef KELPO_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace kelpo {

#ifdef KELPO_HAVE_X11
namespace {

int on_lost_x_display(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : "";
  std::fprintf(stderr, "kelpo: lost the display %s (the X server closed the connection)\n", name);
  std::fflush(stderr);
  // Nothing of the window can be used any more, not even to close it.
  std::_Exit(1);
}

}  // namespace
#endif

void report_a_lost_display() {
#ifdef KELPO_HAVE_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(on_lost_x_display);
#endif
}

}  // namespace kelpo
