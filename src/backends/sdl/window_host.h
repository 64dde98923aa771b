// The program's side as the window module sees it: its callbacks, each
// failure turned into an exception of the module's own, which the module's
// edge turns back into the status that came.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "backends/sdl/backend_sdl.h"
#include "backends/sdl/window_abi.h"
#include "platform/keyboard.h"
#include "platform/shown_picture.h"

namespace kelpo {

// A callback of the program's failed: the window stops what it was doing.
struct HostFailure : std::runtime_error {
  HostFailure(std::int32_t code, std::int32_t error, std::string message)
      : std::runtime_error(std::move(message)), status_code(code), error_code(error) {}
  std::int32_t status_code;  // as the host returned it
  std::int32_t error_code;
};

class WindowHost {
 public:
  WindowHost(const kelpo_window_host& host, bool follows_play) : host_(host), follows_play_(follows_play) {}

  void press_key(Key key) { send(KELPO_WINDOW_PRESS, key); }
  void release_key(Key key) { send(KELPO_WINDOW_RELEASE, key); }
  void type_key(Key key) { send(KELPO_WINDOW_TYPE, key); }
  void record_quit();
  // The screen to show; its pixels stay the program's, good until the next callback.
  void screen(IndexPicture& picture, std::array<std::uint32_t, 256>& colours);
  // Whether the program tells what it plays; then play holds it.
  bool play(WindowPlay& play);
  void pick(int stage);
  // The screenshot's full path; throws HostFailure when none was saved.
  std::string save_screenshot();

 private:
  void send(std::int32_t action, Key key);

  kelpo_window_host host_;
  bool follows_play_;
};

// What a replay's lines play into (play_script_event).
inline void press_key(WindowHost& host, Key key) { host.press_key(key); }
inline void release_key(WindowHost& host, Key key) { host.release_key(key); }
inline void type_key(WindowHost& host, Key key) { host.type_key(key); }
inline void record_quit(WindowHost& host) { host.record_quit(); }

}  // namespace kelpo
