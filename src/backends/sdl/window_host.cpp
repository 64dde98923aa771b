// The program's side, from the window.
#include "backends/sdl/window_host.h"

#include <stdexcept>

#include "host/screenshot.h"
#include "platform/platform.h"

namespace kelpo {

// Set only while a During lives; its destructor puts back the earlier pointer, so calls may nest.
Platform& WindowHost::pc() {
  if (pc_ == nullptr) throw std::logic_error("the window reached for the PC outside a call of the program's");
  return *pc_;
}

// Without kelpo:: the name would find the member, which takes no Platform, and not compile.
void WindowHost::press_key(Key key) { kelpo::press_key(pc(), key); }
void WindowHost::release_key(Key key) { kelpo::release_key(pc(), key); }
void WindowHost::type_key(Key key) { kelpo::type_key(pc(), key); }
void WindowHost::record_quit() { kelpo::record_quit(pc()); }

// Pixels and colours come from one PC in one call, so the indexes match their DAC.
void WindowHost::screen(IndexPicture& picture, std::array<std::uint32_t, 256>& colours) {
  Platform& shown = pc();
  picture = index_picture(shown, text_);
  colours = shown_colours(shown.dac);
}

std::string WindowHost::save_screenshot() { return kelpo::save_screenshot(pc(), screenshot_dir_).string(); }

}  // namespace kelpo
