// The program's side as the window reaches it: the emulated PC of the
// backend's call under way, what the game plays, and where F12 saves.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "backends/sdl/backend_sdl.h"
#include "platform/keyboard.h"
#include "platform/shown_picture.h"

namespace kelpo {

struct Platform;

class WindowHost {
 public:
  WindowHost(std::filesystem::path screenshot_dir, WindowPlay* play)
      : screenshot_dir_(std::move(screenshot_dir)), play_(play) {}
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The PC the window reaches for as long as one of the backend's calls lasts.
  class During {
   public:
    During(WindowHost& host, Platform& pc) : host_(host), before_(host.pc_) { host.pc_ = &pc; }
    ~During() { host_.pc_ = before_; }
    During(const During&) = delete;
    During& operator=(const During&) = delete;

   private:
    WindowHost& host_;
    Platform* before_;
  };

  void press_key(Key key);
  void release_key(Key key);
  void type_key(Key key);
  void record_quit();
  // The screen to show; its pixels stay the PC's, good until the PC draws again.
  void screen(IndexPicture& picture, std::array<std::uint32_t, 256>& colours);
  // What the game plays, when the program tells it; null otherwise.
  const WindowPlay* play() const { return play_; }
  void pick(int stage) { play_->picked = stage; }
  // The screenshot's full path; throws when none was saved.
  std::string save_screenshot();

 private:
  Platform& pc();

  std::filesystem::path screenshot_dir_;
  WindowPlay* play_;
  Platform* pc_ = nullptr;
  TextPixels text_;  // the text screen's pixels, drawn again only when a cell changes
};

// What a replay's lines play into (play_script_event).
inline void press_key(WindowHost& host, Key key) { host.press_key(key); }
inline void release_key(WindowHost& host, Key key) { host.release_key(key); }
inline void type_key(WindowHost& host, Key key) { host.type_key(key); }
inline void record_quit(WindowHost& host) { host.record_quit(); }

}  // namespace kelpo
