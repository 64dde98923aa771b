// The window backend: the emulated PC's screen in an SDL2 window, the host
// keyboard and gamepads as its keyboard, the monotonic clock as its time.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/backend_sdl.h"
#include "backends/sdl/note.h"
#include "backends/sdl/replay.h"
#include "backends/sdl/window_host.h"
#include "backends/sdl/window_picture.h"
#include "host/settings.h"
#include "platform/backend.h"
#include "script/script.h"

namespace kelpo {

// SDL itself: up for as long as the window lives, down after it.
struct SdlLibrary {
  SdlLibrary();  // throws NoDisplay
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

class SdlWindow final : public Backend {
 public:
  // Throws NoDisplay without a display, std::runtime_error when no window opens.
  explicit SdlWindow(WindowOptions setup);
  // Tells on_quit how the window was left.
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  std::int64_t now_ns() override;
  // These throw ProgramEnd when the window closes, and pass on what the PC throws.
  void pump(Platform& pc) override;
  void keyboard_read(Platform& pc, std::uint64_t n) override;
  void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) override;
  void error_pause(Platform& pc) override;

 private:
  struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  };
  struct ControllerDeleter {
    void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
  };
  using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
  using ControllerPtr = std::unique_ptr<SDL_GameController, ControllerDeleter>;

  void pump();
  // Whether an event was a key or button going down for the game.
  bool handle(const SDL_Event& event);
  bool handle_key_down(const SDL_KeyboardEvent& key);
  void hold(std::uint64_t source, Key key);
  void let_go(std::uint64_t source);
  void let_go_of_everything();
  void wait_for_event(std::int64_t wait_ns);
  void take_screen();
  bool present_pending();
  void present_if_due();
  void read_refresh_rate();
  void toggle_fullscreen();
  void save_screenshot();
  void show_title();
  void follow_play();
  bool pick_start();
  bool fullscreen() const;

  WindowOptions setup_;
  WindowHost host_;
  SdlLibrary sdl_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  WindowPtr window_;
  WindowPicture picture_;
  IndexPicture screen_;                       // the host's screen, as last asked for
  std::array<std::uint32_t, 256> colours_{};  // and its colours
  bool gamepads_started_ = false;
  std::int64_t present_period_ns_ = 0;
  std::int64_t next_present_ns_ = 0;
  bool must_present_ = true;  // the window needs drawing whatever the picture
  std::int64_t next_poll_ns_ = 0;
  std::map<std::uint64_t, Key> held_;
  std::map<SDL_JoystickID, ControllerPtr> controllers_;
  ReplayFeed replay_;
  WindowNote note_;
  WindowNote hint_{WindowNote::Corner::BottomRight};  // F2 in the menu, Enter when one is awaited
  std::string hint_text_;
  WindowNote card_{WindowNote::Corner::TopCentre};  // the stage's number and name as it starts
  Scene card_scene_ = Scene::None;  // what the card last followed
  int card_stage_ = 0;
  std::uint64_t told_ = 0;          // the game's last word seen
  std::int64_t told_at_ns_ = 0;     // and when it was seen
  std::string title_;
  int opened_width_ = 0;  // the windowed size it opened at and has now
  int opened_height_ = 0;
  int windowed_width_ = 0;
  int windowed_height_ = 0;
};

}  // namespace kelpo
