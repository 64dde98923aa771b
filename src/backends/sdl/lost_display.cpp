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

XErrorHandler xlib_error_handler = nullptr;

// SDL wakes a waiting event loop by sending its window an event from a
// second connection; one that arrives as the window closes finds it gone.
// That is no fault of the program's: only this error is let pass.
int on_x_error(Display* display, XErrorEvent* error) {
  constexpr unsigned char send_event_request = 25;  // X_SendEvent
  if (error->error_code == BadWindow && error->request_code == send_event_request) return 0;
  return xlib_error_handler != nullptr ? xlib_error_handler(display, error) : 0;
}

}  // namespace
#endif

void report_a_lost_display() {
#ifdef KELPO_HAVE_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    XSetIOErrorHandler(on_lost_x_display);
    XErrorHandler before = XSetErrorHandler(on_x_error);
    if (before != on_x_error) xlib_error_handler = before;
  }
#endif
}

}  // namespace kelpo
