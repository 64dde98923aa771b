// The window module's one entry: the table of C calls the program makes,
// each caught whole at this edge and handed back as a status.
#include <cstdint>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "backends/sdl/sdl_window.h"
#include "backends/sdl/window_abi.h"

// Lets a C caller drive the C++ window without an exception reaching it. The program asks the
// entry symbol for the table, calls make to get a handle, passes that handle to the other calls
// and ends with destroy, after which the handle is dead. Options arrive as plain C structs and are
// turned into the window's own types before the window is built. Calls on a window run through one
// wrapper that turns a throw into a status, whose text is kept in the handle. Failures of make and
// destroy, or of a call on a null handle, keep their text in function-level statics instead.
struct kelpo_window {
  kelpo_window(kelpo::WindowSetup setup, kelpo::WindowHost host) : window(std::move(setup), host) {}
  kelpo::SdlWindow window;
  std::string message;  // the last status's
};

namespace kelpo {

namespace {

constexpr kelpo_window_status ok_status{KELPO_WINDOW_OK, 0, 0, {nullptr, 0}};

// The status starts out pointing at a literal, which outlives the call, and switches to storage
// once the copy of why has succeeded. A failed allocation therefore still returns the right code,
// with "out of memory" as its text. The returned pointer goes stale when the same storage is next
// written or destroyed.
kelpo_window_status failed(std::string& storage, std::int32_t code, const char* why, std::int32_t error_code) noexcept {
  constexpr std::string_view no_memory = "out of memory";
  kelpo_window_status status{code, 0, error_code, {no_memory.data(), no_memory.size()}};
  try {
    storage = why;
    status.message = {storage.data(), storage.size()};
  } catch (...) {
    // The code says what failed; the memory for more is lacking.
  }
  return status;
}

// Runs call, turning whatever it throws into the status of the same meaning.
template <typename Call>
kelpo_window_status guarded(std::string& message, Call&& call) noexcept {
  // The particular types are caught ahead of std::exception, because handlers are tried in order
  // and a broader one placed first would swallow the types derived from it, losing their code.
  try {
    call();
    return ok_status;
  } catch (const ProgramEnd& end) {
    // The closing of the window travels as an exception too, but it is not an error: it carries
    // the exit status and no text.
    return kelpo_window_status{KELPO_WINDOW_END, end.status, 0, {nullptr, 0}};
  } catch (const NoDisplay& error) {
    return failed(message, KELPO_WINDOW_NO_DISPLAY, error.what(), 0);
  } catch (const HostFailure& error) {
    return failed(message, KELPO_WINDOW_HOST_FAILED, error.what(), error.error_code);
  } catch (const std::exception& error) {
    return failed(message, KELPO_WINDOW_FAILED, error.what(), 0);
  } catch (...) {
    return failed(message, KELPO_WINDOW_FAILED, "unknown failure in the window", 0);
  }
}

std::string text(const kelpo_window_text& text) {
  // The length decides where the text ends, so a NUL inside it is kept. Null data gives an empty
  // string whatever the length, since std::string must not be built from a null pointer.
  return text.data != nullptr ? std::string(text.data, text.length) : std::string();
}

// A name listed twice keeps its last key. With a count of 0 the array is never read, so names may
// then be null.
std::map<std::string, Key> key_map(const kelpo_window_key_name* names, std::size_t count) {
  std::map<std::string, Key> keys;
  for (std::size_t i = 0; i < count; ++i) keys[text(names[i].name)] = Key{names[i].key.ascii, names[i].key.scan};
  return keys;
}

ScriptEvent replay_event(const kelpo_window_replay_event& line) {
  ScriptEvent event;
  event.at_read = line.at_read != 0;
  event.read = line.read;
  event.tick = line.tick;
  event.key = Key{line.key.ascii, line.key.scan};
  switch (line.kind) {
    case KELPO_WINDOW_REPLAY_KEY: event.kind = ScriptEvent::Kind::Key; break;
    case KELPO_WINDOW_REPLAY_DOWN: event.kind = ScriptEvent::Kind::Down; break;
    case KELPO_WINDOW_REPLAY_UP: event.kind = ScriptEvent::Kind::Up; break;
    case KELPO_WINDOW_REPLAY_SHOT: event.kind = ScriptEvent::Kind::Shot; break;
    case KELPO_WINDOW_REPLAY_QUIT: event.kind = ScriptEvent::Kind::Quit; break;
    // A throw here happens while make is still converting options, so a kind of 7 makes the whole
    // call fail with "a replay line of unknown kind 7" and no window opens.
    default: throw std::runtime_error("a replay line of unknown kind " + std::to_string(line.kind));
  }
  return event;
}

WindowSetup setup_of(const kelpo_window_options& options) {
  WindowSetup setup;
  setup.fullscreen = options.fullscreen != 0;
  setup.scale = options.scale;
  // Without has_size the width and height are ignored and size keeps its default.
  if (options.has_size != 0) setup.size = WindowSize{options.width, options.height};
  switch (options.scaling) {
    case KELPO_WINDOW_SCALING_SHARP: setup.scaling = ScalingMode::Sharp; break;
    case KELPO_WINDOW_SCALING_SMOOTH: setup.scaling = ScalingMode::Smooth; break;
    default: throw std::runtime_error("unknown scaling " + std::to_string(options.scaling));
  }
  switch (options.language) {
    case KELPO_WINDOW_LANGUAGE_FRENCH: setup.language = Language::French; break;
    case KELPO_WINDOW_LANGUAGE_ENGLISH: setup.language = Language::English; break;
    default: throw std::runtime_error("unknown language " + std::to_string(options.language));
  }
  setup.keys = key_map(options.keys, options.key_count);
  setup.pad_buttons = key_map(options.pad_buttons, options.pad_button_count);
  setup.replay.reserve(options.replay_count);
  for (std::size_t i = 0; i < options.replay_count; ++i) setup.replay.push_back(replay_event(options.replay[i]));
  return setup;
}

// The play and pick callbacks are required even when follows_play is 0. The context is not
// checked, so a host may leave it null.
bool host_complete(const kelpo_window_host& host) {
  return host.screen != nullptr && host.key != nullptr && host.record_quit != nullptr && host.play != nullptr &&
         host.pick != nullptr && host.save_screenshot != nullptr;
}

// No window yet to keep the message in.
std::string& make_message() {
  static std::string message;
  return message;
}

kelpo_window_status make(const kelpo_window_options* options, const kelpo_window_host* host, kelpo_window** out) {
  return guarded(make_message(), [&] {
    // This check must precede the store through out. Nulling *out next means each later failure
    // leaves the caller with a null handle.
    if (out == nullptr) throw std::runtime_error("nowhere to put the window");
    *out = nullptr;
    if (options == nullptr || host == nullptr || !host_complete(*host)) {
      throw std::runtime_error("the window was asked for without its options or its host's calls");
    }
    *out = new kelpo_window(setup_of(*options), WindowHost(*host, options->follows_play != 0));
  });
}

std::string& no_window_message() {
  static std::string message;
  return message;
}

// The window's call, or a failure when there is no window to call.
template <typename Call>
kelpo_window_status on_window(kelpo_window* window, Call&& call) noexcept {
  if (window == nullptr) return failed(no_window_message(), KELPO_WINDOW_FAILED, "no window", 0);
  return guarded(window->message, [&] { call(window->window); });
}

kelpo_window_status now_ns(kelpo_window* window, std::int64_t* out) {
  return on_window(window, [out](SdlWindow& w) {
    const std::int64_t now = w.now_ns();
    // Written after the clock has been read, so a failed call leaves the caller's value as it was.
    if (out != nullptr) *out = now;
  });
}

kelpo_window_status pump(kelpo_window* window) {
  return on_window(window, [](SdlWindow& w) { w.pump(); });
}

IdleReason idle_reason(std::int32_t reason) {
  switch (reason) {
    case KELPO_WINDOW_IDLE_KEYBOARD: return IdleReason::Keyboard;
    case KELPO_WINDOW_IDLE_TICK: return IdleReason::Tick;
    case KELPO_WINDOW_IDLE_FRAME: return IdleReason::Frame;
    default: throw std::runtime_error("unknown reason to rest " + std::to_string(reason));
  }
}

kelpo_window_status idle_until(kelpo_window* window, std::int64_t deadline_ns, std::int32_t reason,
                               std::uint64_t keyboard_reads, std::int32_t in_blocking_read) {
  return on_window(window, [&](SdlWindow& w) {
    // The reason is converted inside the guarded call, so an unknown number comes back as a failed
    // status instead of an exception crossing into C.
    w.idle_until(deadline_ns, idle_reason(reason), keyboard_reads, in_blocking_read != 0);
  });
}

kelpo_window_status keyboard_read(kelpo_window* window, std::uint64_t n) {
  return on_window(window, [n](SdlWindow& w) { w.keyboard_read(n); });
}

kelpo_window_status error_pause(kelpo_window* window) {
  return on_window(window, [](SdlWindow& w) { w.error_pause(); });
}

kelpo_window_status destroy(kelpo_window* window, kelpo_window_end* out) {
  // Cleared first, so the caller reads zeros when the window is null or asking how it was left
  // fails.
  if (out != nullptr) *out = kelpo_window_end{};
  if (window == nullptr) return ok_status;
  // The text goes to the static storage because window->message dies with the window below, while
  // the returned status must still point at living text.
  const kelpo_window_status status = guarded(no_window_message(), [&] {
    if (out == nullptr) return;
    const WindowLeft left = window->window.left();
    out->fullscreen = left.fullscreen ? 1 : 0;
    out->resized = left.resized ? 1 : 0;
    // A window resized to 960x720 reports resized 1, width 960, height 720; one left at its own
    // size reports 0, 0, 0.
    out->width = left.resized ? left.resized->width : 0;
    out->height = left.resized ? left.resized->height : 0;
  });
  // Runs after the state has been read, and also when reading it failed: a failed status still
  // means the handle is gone and must not be used again.
  delete window;
  return status;
}

}  // namespace

}  // namespace kelpo

// The module's one exported symbol, found by name when the program loads it.
extern "C" __attribute__((visibility("default"))) const kelpo_window_module* kelpo_window_entry(
    std::uint32_t abi_version) {
  // The entries are matched to the struct's fields by position. Since pump and error_pause have
  // the same signature, swapping them would compile without complaint. Being static, the table
  // stays valid after the return.
  static const kelpo_window_module table{KELPO_WINDOW_ABI_VERSION, kelpo::make,          kelpo::now_ns,
                                         kelpo::pump,              kelpo::idle_until,    kelpo::keyboard_read,
                                         kelpo::error_pause,       kelpo::destroy};
  // The versions must be equal, with no fallback to older ones: at version 2, asking for 1 or 3
  // gives null.
  return abi_version == KELPO_WINDOW_ABI_VERSION ? &table : nullptr;
}
