// The window backend lives in a module of its own, loaded only when a window
// is asked for: a headless run and the tools never map SDL and the libraries
// it pulls in. The two meet through the plain C calls of window_abi.h; here
// they become a Backend again, and each status the error it stands for.
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "backends/sdl/backend_sdl.h"
#include "backends/sdl/window_abi.h"
#include "host/screenshot.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/safe_text.h"
#include "platform/shown_picture.h"

// Defined when the window backend is linked in (its tests); otherwise null.
#pragma weak kelpo_window_entry

namespace kelpo {

namespace {

// Where an installed tree keeps the module, from the program's folder: the
// build says (lib/kelpo from bin/, lib/games/kelpo from Debian's games/).
#ifndef KELPO_INSTALLED_MODULE_DIR
#define KELPO_INSTALLED_MODULE_DIR "../lib/kelpo"
#endif

// Beside the program (the build's run/), or where the installed tree keeps it.
std::vector<std::filesystem::path> module_places() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {KELPO_WINDOW_MODULE_FILE};
  const std::filesystem::path dir = program.parent_path();
  return {dir / KELPO_WINDOW_MODULE_FILE,
          (dir / KELPO_INSTALLED_MODULE_DIR / KELPO_WINDOW_MODULE_FILE).lexically_normal()};
}

// The module's table, when it speaks this program's version of the calls.
const kelpo_window_module* speaking(const kelpo_window_module* module) {
  return module != nullptr && module->abi_version == KELPO_WINDOW_ABI_VERSION ? module : nullptr;
}

const kelpo_window_module& load_window_module() {
  static const kelpo_window_module* module =
      kelpo_window_entry != nullptr ? speaking(kelpo_window_entry(KELPO_WINDOW_ABI_VERSION)) : nullptr;
  if (module != nullptr) return *module;
  std::string why;
  for (const std::filesystem::path& place : module_places()) {
    std::error_code error;
    if (!std::filesystem::exists(place, error)) continue;
    // Never closed: the window's code must outlive every window made.
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      why = dlerror();
      continue;
    }
    auto* entry = reinterpret_cast<kelpo_window_entry_function*>(dlsym(handle, KELPO_WINDOW_ENTRY_SYMBOL));
    if (entry == nullptr) {
      why = place.string() + ": no " + KELPO_WINDOW_ENTRY_SYMBOL;
      continue;
    }
    module = speaking(entry(KELPO_WINDOW_ABI_VERSION));
    if (module != nullptr) return *module;
    why = place.string() + ": not version " + std::to_string(KELPO_WINDOW_ABI_VERSION) + " of the window's calls";
  }
  if (why.empty()) why = std::string(KELPO_WINDOW_MODULE_FILE) + " not found beside the program";
  throw std::runtime_error("no window module: " + why);
}

kelpo_window_text text_of(const std::string& text) { return {text.data(), text.size()}; }

// What the module's callbacks reach on this side, and what one of them
// failed with: kept here, to be thrown again once the module hands back.
struct HostSide {
  std::filesystem::path screenshot_dir;
  WindowPlay* play = nullptr;
  Platform* pc = nullptr;  // the PC of the call under way
  TextPixels text;         // the text screen's pixels, drawn again only when a cell changes
  std::array<std::uint32_t, 256> colours{};
  std::vector<kelpo_window_text> stage_names;
  std::string screenshot;
  std::string message;
  std::exception_ptr failure;
};

// Runs a callback's work, turning whatever it throws into a status; the
// exception itself stays on this side.
template <typename Work>
kelpo_window_status host_call(void* context, Work&& work) noexcept {
  HostSide& side = *static_cast<HostSide*>(context);
  kelpo_window_status status{KELPO_WINDOW_OK, 0, 0, {nullptr, 0}};
  try {
    if (side.pc == nullptr) throw std::logic_error("the window called back outside a call of the program's");
    work(side, *side.pc);
    return status;
  } catch (...) {
    side.failure = std::current_exception();
  }
  const char* why = "unknown failure";
  status.code = KELPO_WINDOW_FAILED;
  try {
    std::rethrow_exception(side.failure);
  } catch (const ProgramEnd& end) {
    status.code = KELPO_WINDOW_END;
    status.exit_status = end.status;
    return status;
  } catch (const GameError& error) {
    status.error_code = static_cast<std::int32_t>(error.code) + 1;
    why = error.what();
  } catch (const std::exception& error) {
    why = error.what();
  } catch (...) {
  }
  // The exception kept in failure keeps why alive.
  try {
    side.message = why;
    status.message = text_of(side.message);
  } catch (...) {
    status.message = kelpo_window_text{why, std::char_traits<char>::length(why)};
  }
  return status;
}

kelpo_window_status on_screen(void* context, kelpo_window_screen* out) {
  return host_call(context, [out](HostSide& side, Platform& pc) {
    const IndexPicture picture = index_picture(pc, side.text);
    side.colours = shown_colours(pc.dac);
    *out = kelpo_window_screen{picture.mode == ScreenMode::Graphics320x200 ? 1 : 0, picture.width, picture.height,
                               picture.pixels, side.colours.data()};
  });
}

kelpo_window_status on_key(void* context, std::int32_t action, kelpo_window_key key) {
  return host_call(context, [action, key](HostSide&, Platform& pc) {
    const Key pc_key{key.ascii, key.scan};
    switch (action) {
      case KELPO_WINDOW_PRESS: press_key(pc, pc_key); break;
      case KELPO_WINDOW_RELEASE: release_key(pc, pc_key); break;
      case KELPO_WINDOW_TYPE: type_key(pc, pc_key); break;
      default: throw std::invalid_argument("unknown key action " + std::to_string(action));
    }
  });
}

kelpo_window_status on_record_quit(void* context) {
  return host_call(context, [](HostSide&, Platform& pc) { record_quit(pc); });
}

kelpo_window_status on_play(void* context, kelpo_window_play* out) {
  return host_call(context, [out](HostSide& side, Platform&) {
    const WindowPlay& play = *side.play;
    side.stage_names.clear();
    for (const std::string& name : play.stage_names) side.stage_names.push_back(text_of(name));
    *out = kelpo_window_play{static_cast<std::int32_t>(play.now.scene), play.now.stage, text_of(play.now.name),
                             play.told, side.stage_names.data(), side.stage_names.size(), play.furthest,
                             play.first_stage, play.picked, play.can_pick ? 1 : 0};
  });
}

kelpo_window_status on_pick(void* context, std::int32_t stage) {
  return host_call(context, [stage](HostSide& side, Platform&) { side.play->picked = stage; });
}

kelpo_window_status on_save_screenshot(void* context, kelpo_window_text* out) {
  return host_call(context, [out](HostSide& side, Platform& pc) {
    side.screenshot = save_screenshot(pc, side.screenshot_dir).string();
    *out = text_of(side.screenshot);
  });
}

kelpo_window_replay_event replay_line(const ScriptEvent& event) {
  kelpo_window_replay_event line{};
  switch (event.kind) {
    case ScriptEvent::Kind::Key: line.kind = KELPO_WINDOW_REPLAY_KEY; break;
    case ScriptEvent::Kind::Down: line.kind = KELPO_WINDOW_REPLAY_DOWN; break;
    case ScriptEvent::Kind::Up: line.kind = KELPO_WINDOW_REPLAY_UP; break;
    case ScriptEvent::Kind::Shot: line.kind = KELPO_WINDOW_REPLAY_SHOT; break;
    case ScriptEvent::Kind::Quit: line.kind = KELPO_WINDOW_REPLAY_QUIT; break;
  }
  line.at_read = event.at_read ? 1 : 0;
  line.read = event.read;
  line.tick = event.tick;
  line.key = kelpo_window_key{event.key.ascii, event.key.scan};
  return line;
}

std::vector<kelpo_window_key_name> key_names(const std::map<std::string, Key>& keys) {
  std::vector<kelpo_window_key_name> names;
  for (const auto& [name, key] : keys) names.push_back({text_of(name), {key.ascii, key.scan}});
  return names;
}

// The window as the emulated PC's backend: every call one of the module's.
class ModuleWindow final : public Backend {
 public:
  ModuleWindow(const kelpo_window_module& module, const WindowOptions& options);
  ~ModuleWindow() override;
  ModuleWindow(const ModuleWindow&) = delete;
  ModuleWindow& operator=(const ModuleWindow&) = delete;

  std::int64_t now_ns() override {
    std::int64_t now = 0;
    check(module_.now_ns(window_, &now));
    return now;
  }
  void pump(Platform& pc) override {
    const During call(side_, pc);
    check(module_.pump(window_));
  }
  void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) override {
    const During call(side_, pc);
    check(module_.idle_until(window_, deadline_ns, idle_reason(reason), pc.keyboard_reads, pc.in_blocking_read ? 1 : 0));
  }
  void keyboard_read(Platform& pc, std::uint64_t n) override {
    const During call(side_, pc);
    check(module_.keyboard_read(window_, n));
  }
  void error_pause(Platform& pc) override {
    const During call(side_, pc);
    check(module_.error_pause(window_));
  }

 private:
  // The PC the callbacks reach while the module's call is under way.
  struct During {
    During(HostSide& side, Platform& pc) : side_(side), before_(side.pc) {
      side.pc = &pc;
      side.failure = nullptr;
    }
    ~During() { side_.pc = before_; }
    During(const During&) = delete;
    During& operator=(const During&) = delete;
    HostSide& side_;
    Platform* before_;
  };

  static std::int32_t idle_reason(IdleReason reason) {
    switch (reason) {
      case IdleReason::Keyboard: return KELPO_WINDOW_IDLE_KEYBOARD;
      case IdleReason::Tick: return KELPO_WINDOW_IDLE_TICK;
      case IdleReason::Frame: return KELPO_WINDOW_IDLE_FRAME;
    }
    return KELPO_WINDOW_IDLE_TICK;
  }
  void check(const kelpo_window_status& status);

  const kelpo_window_module& module_;
  HostSide side_;
  kelpo_window_host host_;
  std::function<void(bool fullscreen, std::optional<WindowSize> resized)> on_quit_;
  kelpo_window* window_ = nullptr;
};

ModuleWindow::ModuleWindow(const kelpo_window_module& module, const WindowOptions& options)
    : module_(module),
      host_{&side_, on_screen, on_key, on_record_quit, on_play, on_pick, on_save_screenshot},
      on_quit_(options.on_quit) {
  side_.screenshot_dir = options.screenshot_dir;
  side_.play = options.play;
  const std::vector<kelpo_window_key_name> keys = key_names(options.keys);
  const std::vector<kelpo_window_key_name> pad_buttons = key_names(options.pad_buttons);
  std::vector<kelpo_window_replay_event> replay;
  replay.reserve(options.replay.size());
  for (const ScriptEvent& event : options.replay) replay.push_back(replay_line(event));
  kelpo_window_options asked{};
  asked.fullscreen = options.fullscreen ? 1 : 0;
  asked.scale = options.scale;
  asked.has_size = options.size ? 1 : 0;
  asked.width = options.size ? options.size->width : 0;
  asked.height = options.size ? options.size->height : 0;
  asked.scaling = options.scaling == ScalingMode::Smooth ? KELPO_WINDOW_SCALING_SMOOTH : KELPO_WINDOW_SCALING_SHARP;
  asked.language = options.language == Language::English ? KELPO_WINDOW_LANGUAGE_ENGLISH : KELPO_WINDOW_LANGUAGE_FRENCH;
  asked.keys = keys.data();
  asked.key_count = keys.size();
  asked.pad_buttons = pad_buttons.data();
  asked.pad_button_count = pad_buttons.size();
  asked.replay = replay.data();
  asked.replay_count = replay.size();
  asked.follows_play = options.play != nullptr ? 1 : 0;
  check(module_.make(&asked, &host_, &window_));
}

ModuleWindow::~ModuleWindow() {
  kelpo_window_end end{};
  module_.destroy(window_, &end);
  if (!on_quit_) return;
  std::optional<WindowSize> resized;
  if (end.resized != 0) resized = WindowSize{end.width, end.height};
  try {
    on_quit_(end.fullscreen != 0, resized);
  } catch (const std::exception& error) {
    const std::string line = "kelpo: " + printable(error.what()) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

// The error a status stands for: the host's own as it was thrown on this
// side, the module's as the kind of error it was there.
void ModuleWindow::check(const kelpo_window_status& status) {
  if (status.code == KELPO_WINDOW_OK) return;
  const std::string message = status.message.data != nullptr ? std::string(status.message.data, status.message.length)
                                                              : std::string();
  switch (status.code) {
    case KELPO_WINDOW_END: throw ProgramEnd{status.exit_status};
    case KELPO_WINDOW_NO_DISPLAY: throw NoDisplay(message);
    case KELPO_WINDOW_HOST_FAILED:
      if (side_.failure) std::rethrow_exception(std::exchange(side_.failure, nullptr));
      break;
    default: break;
  }
  throw std::runtime_error(message);
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const WindowOptions& options) {
  return std::make_unique<ModuleWindow>(load_window_module(), options);
}

}  // namespace kelpo
