// The window backend: the emulated PC's screen in an SDL2 window, the host
// keyboard and gamepads as its keyboard, the monotonic clock as its time.
#include "backends/sdl/sdl_window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "backends/sdl/host_keys.h"
#include "backends/sdl/lost_display.h"
#include "host/display.h"
#include "host/progress.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/safe_text.h"

namespace kelpo {

namespace {

// Both screens are shown in the same 4:3 picture, as a PC monitor showed
// them: 320x200 and 720x400 alike fill a 320x240-shaped area.
constexpr int shape_width = 320;
constexpr int shape_height = 240;
constexpr std::int64_t ns_per_ms = 1'000'000;
constexpr std::int64_t ns_per_second = 1'000'000'000;
constexpr int default_refresh_hz = 60;
// How often the host's event queue is read. Asking the X server costs a few
// system calls; a key seen 10 ms late is still seen within the same BIOS tick.
constexpr std::int64_t poll_period_ns = 10 * ns_per_ms;
// A player who has not pressed Enter by then may not know it is awaited.
constexpr std::int64_t enter_note_after_ns = 5 * ns_per_second;

// The stages F2 steps through: those reached that the stage file still has.
int pickable_furthest(const WindowPlay& play) {
  if (play.stage_names.empty()) return play.furthest;
  return std::min<int>(play.furthest, static_cast<int>(play.stage_names.size()));
}

[[noreturn]] void fail(std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

}  // namespace

SdlLibrary::SdlLibrary() {
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  const bool asked = named != nullptr && *named != '\0';
  auto start = [asked](Uint32 systems) {
    // SDL_Quit forgets the hints: every try sets them again.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Without Wayland, X11 is the display: when it fails there is nothing
    // else to try, and trying Wayland only adds its own complaint.
    if (!asked && !wayland_available()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return SDL_Init(systems) == 0;
  };
  // The game reads keys, never composed text: Xlib need not parse the
  // locale's compose table, a good part of opening the display.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  // The window is kelpo's whichever program opens it (kelpo
  // hands its windows to kelpo-windowed): its class, and its app id on
  // Wayland, name the game as its desktop entry does. The environment's win.
  setenv("SDL_VIDEO_X11_WMCLASS", "kelpo", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "kelpo", 0);
  // Gamepads come after the first picture (present_if_due): the window
  // first, and a machine without joystick support still gets it.
  if (!start(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    std::string error = SDL_GetError();
    SDL_Quit();
    // SDL says only "x11 not available": the player needs the display's name.
    const char* display = SDL_getenv("DISPLAY");
    if (!asked && !wayland_available() && display != nullptr && *display != '\0') {
      error = "cannot open the display " + std::string(display) + ": no X server answers";
    } else if (!asked && wayland_available()) {
      error = wayland_without_x();
    }
    throw NoDisplay(error);
  }
  // SDL falls back on drivers that show nothing; only a test asks for them.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "dummy" || driver == "offscreen") && !asked) {
    SDL_Quit();
    throw NoDisplay(wayland_available() ? wayland_without_x() : "only SDL's invisible " + driver + " driver is available");
  }
}

SdlLibrary::~SdlLibrary() { SDL_Quit(); }

namespace {

// The character a US keyboard gives for a key with Shift held.
char shifted(char c) {
  constexpr std::string_view plain = "`1234567890-=[]\\;',./";
  constexpr std::string_view shift = "~!@#$%^&*()_+{}|:\"<>?";
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  const std::size_t at = plain.find(c);
  return at == std::string_view::npos ? c : shift[at];
}

// The emulated keyboard's key for a host key, if the game can see it.
std::optional<Key> key_for(const SDL_Keysym& keysym) {
  const Uint16 mod = keysym.mod;
  const bool numbers = (mod & KMOD_NUM) != 0;
  switch (keysym.sym) {
    case SDLK_UP: return key_up;
    case SDLK_DOWN: return key_down;
    case SDLK_LEFT: return key_left;
    case SDLK_RIGHT: return key_right;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key_enter;
    case SDLK_ESCAPE: return key_escape;
    case SDLK_SPACE: return key_space;
    // The keypad's arrows, when Num Lock does not make them digits.
    case SDLK_KP_8: return numbers ? Key{'8', 0} : key_up;
    case SDLK_KP_2: return numbers ? Key{'2', 0} : key_down;
    case SDLK_KP_4: return numbers ? Key{'4', 0} : key_left;
    case SDLK_KP_6: return numbers ? Key{'6', 0} : key_right;
    default: break;
  }
  if (keysym.sym <= ' ' || keysym.sym >= 127) return std::nullopt;
  // Control and Alt chords are the host's, not typed characters.
  if ((mod & (KMOD_CTRL | KMOD_ALT)) != 0) return std::nullopt;
  char c = static_cast<char>(keysym.sym);
  const bool shift = (mod & KMOD_SHIFT) != 0;
  if (c >= 'a' && c <= 'z') {
    const bool caps = (mod & KMOD_CAPS) != 0;
    if (shift != caps) c = shifted(c);
  } else if (shift) {
    c = shifted(c);
  }
  return Key{static_cast<std::uint8_t>(c), 0};
}

std::optional<Key> key_for(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return key_up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return key_down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return key_left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return key_right;
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_START: return key_enter;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: return key_escape;
    default: return std::nullopt;
  }
}

// Held inputs by where they came from, so that a key goes up as the key it
// went down as (Shift may change in between).
std::uint64_t keyboard_source(SDL_Scancode scancode) { return static_cast<std::uint64_t>(scancode); }
std::uint64_t controller_source(SDL_JoystickID id, int button) {
  return std::uint64_t{1} << 40 | static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 8 |
         static_cast<std::uint64_t>(button & 0xFF);
}

}  // namespace

SdlWindow::SdlWindow(WindowOptions setup)
    : setup_(std::move(setup)),
      host_(setup_.screenshot_dir, setup_.play),
      present_period_ns_(ns_per_second / default_refresh_hz),
      replay_(std::move(setup_.replay)) {
  const WindowOptions& options = setup_;
  int scale = options.scale;
  if (scale <= 0) {
    // The largest whole multiple that leaves room for the desktop's frame.
    scale = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      const int across = usable.w * 9 / 10 / shape_width;
      const int down = usable.h * 9 / 10 / shape_height;
      scale = std::max(2, std::min(across, down));
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  opened_width_ = shape_width * scale;
  opened_height_ = shape_height * scale;
  if (options.scale <= 0 && options.size) {
    opened_width_ = std::max(shape_width, options.size->width);
    opened_height_ = std::max(shape_height, options.size->height);
  }
  windowed_width_ = opened_width_;
  windowed_height_ = opened_height_;
  window_.reset(SDL_CreateWindow("kelpo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opened_width_,
                                 opened_height_, flags));
  if (!window_) fail("SDL_CreateWindow");
  report_a_lost_display();
  SDL_SetWindowMinimumSize(window_.get(), shape_width, shape_height);

  prefer_window_pixels();
  read_refresh_rate();
  // The first picture is the emulated screen itself, at the first pump.
  // The emulated PC's time starts once its screen is there.
  start_ = std::chrono::steady_clock::now();
}

SdlWindow::~SdlWindow() {
  if (!setup_.on_quit) return;
  std::optional<WindowSize> resized;
  if (windowed_width_ != opened_width_ || windowed_height_ != opened_height_) {
    resized = WindowSize{windowed_width_, windowed_height_};
  }
  try {
    setup_.on_quit(fullscreen(), resized);
  } catch (const std::exception& error) {
    std::cerr << "kelpo: " << printable(error.what()) << '\n';
  }
}

bool SdlWindow::fullscreen() const {
  return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::keyboard_read(Platform& pc, std::uint64_t n) {
  if (!replay_.playing()) return;
  const WindowHost::During call(host_, pc);
  replay_.due(host_, now_ns());
  replay_.keyboard_read(host_, n);
}

void SdlWindow::show_title() {
  const WindowPlay* play = host_.play();
  const std::string title = window_title(replay_.playing(), play != nullptr ? play->now : NowPlaying{}, setup_.language);
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_.get(), title.c_str());
}

// The notes that say what the game waits for: F2's pick in the menu, and
// Enter on a screen that has waited for it a while; and the stage's card
// as a stage starts (not when it is played again after a defeat: the game
// says so before its fades, and the player knows where he is).
void SdlWindow::follow_play() {
  if (host_.play() == nullptr) return;
  const WindowPlay& play = *host_.play();
  const std::int64_t now = now_ns();
  if (play.told != told_) {
    told_ = play.told;
    told_at_ns_ = now;
  }
  if (play.now.scene != card_scene_ || play.now.stage != card_stage_) {
    const bool again = card_scene_ == Scene::Defeat && play.now.stage == card_stage_;
    card_scene_ = play.now.scene;
    card_stage_ = play.now.stage;
    if (play.now.scene == Scene::Stage && play.now.stage > 0 && !again) {
      card_.show(stage_card(setup_.language, play.now.stage, play.now.name), now);
    } else {
      card_.hide();
    }
    must_present_ = true;
  }
  std::string hint;
  if (play.now.scene == Scene::Menu) {
    hint = start_pick_note(play, setup_.language);
  } else if ((play.now.scene == Scene::Intro || play.now.scene == Scene::Defeat) && !replay_.playing() &&
             now - told_at_ns_ >= enter_note_after_ns) {
    hint = std::string(note_texts(setup_.language).enter);
  }
  if (hint == hint_text_) return;
  hint_text_ = hint;
  if (hint.empty()) {
    hint_.hide();
  } else {
    hint_.show(hint, now, WindowNote::until_hidden);
  }
  must_present_ = true;
}

// F2 in the menu: the next game starts at another stage reached.
bool SdlWindow::pick_start() {
  if (host_.play() == nullptr) return false;
  const WindowPlay& play = *host_.play();
  if (play.now.scene != Scene::Menu || start_pick_note(play, setup_.language).empty()) return false;
  host_.pick(next_start_stage(play.picked != 0 ? play.picked : play.first_stage, pickable_furthest(play)));
  follow_play();
  return true;
}

std::int64_t SdlWindow::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

void SdlWindow::pump(Platform& pc) {
  const WindowHost::During call(host_, pc);
  pump();
}

void SdlWindow::pump() {
  const std::int64_t now = now_ns();
  if (now >= next_poll_ns_) {
    next_poll_ns_ = now + poll_period_ns;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    show_title();
  }
  follow_play();
  if (replay_.playing()) replay_.due(host_, now);
  if (note_.ran_out(now)) must_present_ = true;
  if (card_.ran_out(now)) must_present_ = true;
  present_if_due();
}

void SdlWindow::idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) {
  const WindowHost::During call(host_, pc);
  // Whatever the wait is for, a host event ends it early, and so does the
  // present that a changed screen is due for.
  const std::int64_t now = now_ns();
  std::int64_t until = deadline_ns;
  if (present_pending()) until = std::min(until, next_present_ns_);
  if (replay_.playing()) {
    // A replay's keys are host input too: its next key for the next read
    // arrives now, its next timed line when due (as in the headless run).
    if (reason == IdleReason::Keyboard && !pc.in_blocking_read && replay_.acts_at_read(pc.keyboard_reads + 1)) {
      until = now;
    }
    if (const std::int64_t timed = replay_.next_timed_ns(); timed >= 0) until = std::min(until, timed);
  }
  if (until > now) wait_for_event(until - now);
  pump();
}

void SdlWindow::error_pause(Platform& pc) {
  const WindowHost::During call(host_, pc);
  must_present_ = true;
  next_present_ns_ = 0;
  try {
    present_if_due();
    // Keys already on their way when the report came up do not dismiss it.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    SDL_FlushEvents(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP);
    for (;;) {
      const std::int64_t wait = present_pending() ? std::max<std::int64_t>(next_present_ns_ - now_ns(), ns_per_ms)
                                                  : 500 * ns_per_ms;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(wait / ns_per_ms)) != 0 && handle(event)) return;
      present_if_due();
    }
  } catch (const ProgramEnd&) {
    // The window was closed: the report has been seen.
  }
}

void SdlWindow::wait_for_event(std::int64_t wait_ns) {
  if (wait_ns < ns_per_ms) {
    // SDL waits in whole milliseconds; a shorter rest is a plain sleep.
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    return;
  }
  // Rounded up: a wake-up just after the deadline, rather than one just
  // before it and a second to cover the rest.
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>((wait_ns + ns_per_ms - 1) / ns_per_ms)) != 0) handle(event);
  // Whatever else came in is read by the pump that follows.
  next_poll_ns_ = 0;
}

bool SdlWindow::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      host_.record_quit();
      throw ProgramEnd{0};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          host_.record_quit();
          throw ProgramEnd{0};
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The key ups go elsewhere now: nothing may stay held and repeat.
          let_go_of_everything();
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          read_refresh_rate();
          must_present_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (!fullscreen() && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MAXIMIZED) == 0) {
            windowed_width_ = event.window.data1;
            windowed_height_ = event.window.data2;
          }
          must_present_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: must_present_ = true; break;
        default: break;
      }
      return false;
    case SDL_KEYDOWN: return handle_key_down(event.key);
    case SDL_KEYUP: let_go(keyboard_source(event.key.keysym.scancode)); return false;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        controllers_[id].reset(controller);
      }
      return false;
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto id = static_cast<SDL_JoystickID>(event.cdevice.which);
      for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) let_go(controller_source(id, button));
      controllers_.erase(id);
      return false;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      if (replay_.playing()) return false;  // the replay plays, not the player
      const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
      const auto key = setup_.pad_buttons.empty() ? key_for(button) : mapped_button_for(button, setup_.pad_buttons);
      if (!key) return false;
      hold(controller_source(event.cbutton.which, event.cbutton.button), *key);
      return true;
    }
    case SDL_CONTROLLERBUTTONUP:
      let_go(controller_source(event.cbutton.which, event.cbutton.button));
      return false;
    default: return false;
  }
}

bool SdlWindow::handle_key_down(const SDL_KeyboardEvent& key) {
  // The platform repeats held keys at the BIOS rate; the host's repeat would double it.
  if (key.repeat != 0) return false;
  const SDL_Keycode sym = key.keysym.sym;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
    toggle_fullscreen();
    return false;
  }
  if (sym == SDLK_F12) {
    save_screenshot();
    return false;
  }
  if (sym == SDLK_F2 && pick_start()) return false;
  if (replay_.playing()) {
    // Watching a replay: Esc stops it, every other key is the replay's.
    if (sym == SDLK_ESCAPE) throw ProgramEnd{0};
    return false;
  }
  auto game_key = mapped_key_for(key.keysym, setup_.keys);
  if (!game_key) game_key = key_for(key.keysym);
  if (!game_key) return false;
  hold(keyboard_source(key.keysym.scancode), *game_key);
  return true;
}

void SdlWindow::hold(std::uint64_t source, Key key) {
  if (held_.count(source) != 0) return;
  held_[source] = key;
  host_.press_key(key);
}

void SdlWindow::let_go(std::uint64_t source) {
  const auto it = held_.find(source);
  if (it == held_.end()) return;
  const Key key = it->second;
  held_.erase(it);
  host_.release_key(key);
}

void SdlWindow::let_go_of_everything() {
  while (!held_.empty()) let_go(held_.begin()->first);
}

void SdlWindow::take_screen() { host_.screen(screen_, colours_); }

bool SdlWindow::present_pending() {
  if (must_present_) return true;
  take_screen();
  return picture_.differs(screen_, colours_);
}

void SdlWindow::present_if_due() {
  const std::int64_t now = now_ns();
  if (now < next_present_ns_) return;
  if (!present_pending()) return;
  // At most one present per host frame.
  next_present_ns_ = now + present_period_ns_;
  take_screen();
  picture_.present(window_.get(), screen_, colours_, setup_.scaling, note_, hint_, card_, now,
                   must_present_);
  must_present_ = false;
  if (!gamepads_started_) {
    // Pads already plugged in arrive as device-added events.
    gamepads_started_ = true;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
}

void SdlWindow::read_refresh_rate() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  int hz = default_refresh_hz;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30) {
    hz = std::min(mode.refresh_rate, 240);
  }
  present_period_ns_ = ns_per_second / hz;
}

void SdlWindow::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  must_present_ = true;
}

void SdlWindow::save_screenshot() {
  try {
    const std::filesystem::path path = host_.save_screenshot();
    std::cerr << "kelpo: screenshot " << printable(path.string()) << '\n';
    note_.show(std::string(note_texts(setup_.language).screenshot) + path.filename().string(), now_ns());
  } catch (const std::exception& failure) {
    std::cerr << "kelpo: no screenshot: " << printable(failure.what()) << '\n';
    note_.show(std::string(note_texts(setup_.language).no_screenshot), now_ns());
  }
  must_present_ = true;
}

std::string window_title(bool replaying, const NowPlaying& now, Language language) {
  const NoteTexts& texts = note_texts(language);
  std::string title = "kelpo";
  if (replaying) title += " - " + std::string(texts.title_replay);
  if ((now.scene == Scene::Stage || now.scene == Scene::Defeat) && now.stage > 0) {
    title += (replaying ? ", " : " - ") + std::string(texts.title_stage) + std::to_string(now.stage);
    // Plain ASCII: X11 keeps a title in the locale's character set, which kelpo leaves at "C".
    if (!now.name.empty()) title += ", " + ascii_text(now.name);
  }
  return title;
}

std::string start_pick_note(const WindowPlay& play, Language language) {
  if (!play.can_pick) return {};
  if (pickable_furthest(play) <= 1) return {};
  const int stage = play.picked != 0 ? play.picked : play.first_stage;
  const bool named = stage >= 1 && static_cast<std::size_t>(stage) <= play.stage_names.size();
  std::string name = named ? play.stage_names[static_cast<std::size_t>(stage - 1)] : std::string();
  // The note keeps a long text's end; here the start says what F2 does.
  constexpr std::size_t longest_name = 48;
  if (name.size() > longest_name) name = name.substr(0, longest_name - 3) + "...";
  std::string text = std::string(note_texts(language).start_at) + std::to_string(stage);
  if (!name.empty()) text += ", " + name;
  return text;
}

std::unique_ptr<Backend> make_window_backend(const WindowOptions& options) {
  return std::make_unique<SdlWindow>(options);
}

}  // namespace kelpo
