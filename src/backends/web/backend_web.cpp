// The web backend: the program runs as one long call that gives the browser
// its turn at every wait (Asyncify), so a waiting page costs next to nothing
// and the page's events arrive while the program rests.
#include "backends/web/backend_web.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "backends/web/canvas_picture.h"
#include "backends/web/console.h"
#include "platform/platform.h"

namespace kelpo {

namespace {

constexpr double ns_per_ms = 1e6;

// The longest rest of a keyboard poll that shows nothing new.
constexpr std::int64_t longest_quiet_rest_ns = 500'000'000;

// The longest wait for the page's next frame, should the page be hidden
// while it waits.
constexpr double longest_frame_wait_ms = 100;

// Rests until ms have passed (never, when negative) and, as it is asked,
// until the page wakes the program for an event, or until the page has drawn
// its next frame: from the browser's frame callback, a message runs once the
// frame has gone to the screen. A page out of sight draws no frames: it goes
// on at once, and the timer ends the rest of a page hidden while it waits.
// The timer wakes the program itself, with no promise between; an event
// wakes it once its handler, a call into the program, is over.
EM_JS(void, rest_ms, (double ms, int until_drawn), {
  if (until_drawn && document.hidden) return;
  Asyncify.handleSleep(wakeUp => {
    let woken = false;
    const done = () => {
      if (woken) return;
      woken = true;
      clearTimeout(timer);
      Module.kelpoWake = null;
      wakeUp();
    };
    const timer = ms < 0 ? undefined : setTimeout(done, Math.ceil(ms));
    if (until_drawn) {
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = done;
        channel.port2.postMessage(0);
      });
    } else {
      Module.kelpoWake = () => queueMicrotask(done);
    }
  });
});

EM_JS(void, wake_program, (), {
  if (Module.kelpoWake) Module.kelpoWake();
});

// The page puts the rows that changed into its canvas, straight from the
// program's memory (see page.js).
EM_JS(void, show_picture, (const void* rgba, int width, int height, int first_row, int rows), {
  Module.kelpoShow(HEAPU8.buffer, rgba, width, height, first_row, rows);
});

// A key event of the page as its listener passes it (see listen_to_page).
struct PageKeyEvent {
  char key[32];   // KeyboardEvent.key
  char code[32];  // KeyboardEvent.code
};
constexpr int ctrl_flag = 1, alt_flag = 2, meta_flag = 4, repeat_flag = 8;

PageKeyEvent page_event;
WebBackend* listening = nullptr;

// The canvas's key and focus events come to kelpo_page_key and
// kelpo_page_blur, their strings through page_event.
EM_JS(void, listen_to_page, (char* key, char* code, int size), {
  var screen = document.getElementById("screen");
  function pass(event, down) {
    stringToUTF8(event.key || "", key, size);
    stringToUTF8(event.code || "", code, size);
    var flags = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0) | (event.repeat ? 8 : 0);
    if (Module["_kelpo_page_key"](down, flags)) event.preventDefault();
  }
  var listeners = {
    keydown: function(event) { pass(event, 1); },
    keyup: function(event) { pass(event, 0); },
    blur: function() { Module["_kelpo_page_blur"](); }
  };
  Module.kelpoListeners = listeners;
  for (var name in listeners) screen.addEventListener(name, listeners[name]);
});

EM_JS(void, stop_listening, (), {
  var screen = document.getElementById("screen");
  var listeners = Module.kelpoListeners || {};
  for (var name in listeners) screen.removeEventListener(name, listeners[name]);
  Module.kelpoListeners = null;
});

// The emulated keyboard's key for a key of the page, if the game can see it.
// The browser has already applied Shift, Caps Lock and Num Lock to `key`.
std::optional<Key> key_for(const PageKeyEvent& event, int flags) {
  const std::string_view key = event.key;
  if (key == "ArrowUp" || key == "Up") return key_up;
  if (key == "ArrowDown" || key == "Down") return key_down;
  if (key == "ArrowLeft" || key == "Left") return key_left;
  if (key == "ArrowRight" || key == "Right") return key_right;
  if (key == "Enter") return key_enter;
  if (key == "Escape" || key == "Esc") return key_escape;
  if (key == " " || key == "Spacebar") return key_space;
  // Control, Alt and Meta chords are the browser's, not typed characters.
  if ((flags & (ctrl_flag | alt_flag | meta_flag)) != 0) return std::nullopt;
  if (key.size() == 1 && key[0] > ' ' && key[0] < 127) return Key{static_cast<std::uint8_t>(key[0]), 0};
  return std::nullopt;
}

std::string source_of(const PageKeyEvent& event) {
  return event.code[0] != '\0' ? std::string(event.code) : std::string(event.key);
}

}  // namespace

// The program's own file opening (see backend.h): the game's.
void opening_file(Platform& pc) {
  if (listening != nullptr && &pc.host == listening) listening->opening_file(pc);
}

// From the page's listeners, while the program rests. Whether the page should
// keep the key from the browser (no scrolling, no
// typing into the page); the browser's own keys keep working.
extern "C" EMSCRIPTEN_KEEPALIVE int kelpo_page_key(int down, int flags) {
  if (listening == nullptr) return 0;
  const auto key = key_for(page_event, flags);
  if (down == 0) {
    listening->page_key(PageKey{source_of(page_event), key.value_or(Key{}), false});
    return key.has_value() ? 1 : 0;
  }
  if (!key) return 0;
  // The platform repeats held keys at the BIOS rate; the browser's repeat would double it.
  if ((flags & repeat_flag) == 0) listening->page_key(PageKey{source_of(page_event), *key, true});
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void kelpo_page_blur() {
  if (listening != nullptr) listening->page_blur();
}

WebBackend::WebBackend(WebOptions options) : options_(std::move(options)), start_ms_(emscripten_get_now()) {
  if (options_.script) queue_.emplace(*options_.script);
  listening = this;
  listen_to_page(page_event.key, page_event.code, sizeof page_event.key);
}

WebBackend::~WebBackend() {
  stop_listening();
  listening = nullptr;
}

// Read once after each rest: the program runs for microseconds between its
// waits, and its many clock reads would each be a call out to the page.
std::int64_t WebBackend::now_ns() {
  if (!now_) now_ = static_cast<std::int64_t>((emscripten_get_now() - start_ms_) * ns_per_ms);
  return *now_;
}

void WebBackend::page_key(PageKey key) {
  if (options_.script) return;  // the script plays in place of the keyboard
  page_keys_.push_back(std::move(key));
  wake_program();
}

void WebBackend::page_blur() {
  // The key ups go elsewhere now: nothing may stay held and repeat.
  page_keys_.push_back(PageKey{});
  wake_program();
}

void WebBackend::pump(Platform& pc) {
  while (!page_keys_.empty()) {
    const PageKey page_key = std::move(page_keys_.front());
    page_keys_.pop_front();
    if (page_key.source.empty()) {
      for (const auto& [source, key] : held_) release_key(pc, key);
      held_.clear();
    } else if (page_key.down) {
      if (held_.emplace(page_key.source, page_key.key).second) press_key(pc, page_key.key);
    } else if (const auto it = held_.find(page_key.source); it != held_.end()) {
      const Key key = it->second;
      held_.erase(it);
      release_key(pc, key);
    }
  }
  if (queue_) {
    while (const ScriptEvent* event = queue_->take_timed(now_ns())) apply(pc, *event);
  }
}

void WebBackend::keyboard_read(Platform& pc, std::uint64_t n) {
  if (!queue_) return;
  pump(pc);
  while (const ScriptEvent* event = queue_->take_at_read(n)) apply(pc, *event);
}

void WebBackend::apply(Platform& pc, const ScriptEvent& event) {
  if (!apply_script_event(pc, event)) {
    console_error("kelpo: script line " + std::to_string(event.line) + ": shots are for --headless");
  }
}

std::int64_t WebBackend::next_timed_ns() const {
  if (!queue_) return INT64_MAX;
  return queue_->next_timed_ns().value_or(INT64_MAX);
}

// What the program shows goes into the canvas as it starts to wait, as a PC's
// screen shows it; the page's canvas draws without waiting for the page's
// own frames (see page.js).
void WebBackend::idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) {
  now_.reset();
  // Between the ticks of a delay the program does nothing but look for keys,
  // and a key wakes it at once: the delay is one rest, not one a tick.
  if (reason == IdleReason::Tick) deadline_ns = std::max(deadline_ns, pc.tick_wait_end_ns);
  deadline_ns = std::min(deadline_ns, next_timed_ns());
  const bool news = present_changes(pc);
  if (!page_keys_.empty()) {
    pump(pc);
    return;
  }
  // A keyboard read that got no key, in a pass that shows nothing new, sees
  // the same until the page has an event or a held key repeats: the program
  // reads the clock only in its waits, so the ticks between can pass in one
  // rest. A script's keys come at reads: it polls as the headless run does.
  if (reason == IdleReason::Keyboard && !queue_ && !news) {
    const std::int64_t most = now_ns() + longest_quiet_rest_ns;
    deadline_ns = pc.keyboard.repeating ? std::min(pc.keyboard.next_repeat_ns, most) : most;
  }
  // A read that waits for a key, with none held to repeat and no script line
  // to come, sees nothing new until the page has an event: the ticks it would
  // wake for count on without it.
  bool rested = true;
  if (reason == IdleReason::Keyboard && pc.in_blocking_read && !pc.keyboard.repeating && !queue_) {
    rest_ms(-1.0, 0);
  } else if (const std::int64_t wait_ns = deadline_ns - now_ns(); wait_ns > 0) {
    rest_ms(static_cast<double>(wait_ns) / ns_per_ms, 0);
  } else {
    rested = false;
  }
  now_.reset();
  // The browser has had its turn to draw the first picture.
  if (rested && after_first_picture_ && canvas_.valid) {
    take_files(pc);
    std::exchange(after_first_picture_, nullptr)();
  }
  pump(pc);
}

// The first picture need not wait for the loading: the screen as it
// stands, as the PC shows it while its disk turns, drawn before the program
// goes on. The clock is read only in the waits: nothing else changes.
void WebBackend::opening_file(Platform& pc) {
  if (!canvas_.valid && present_changes(pc)) rest_ms(longest_frame_wait_ms, 1);
  take_files(pc);
}

void WebBackend::after_first_picture(std::function<void()> job) { after_first_picture_ = std::move(job); }

void WebBackend::before_first_file(std::function<bool()> ready, std::function<void(Platform&)> take) {
  files_ready_ = std::move(ready);
  take_files_ = std::move(take);
}

// The page wakes the program when the files come in; until then it waits
// as for a key (the page's keys wait in their queue meanwhile).
void WebBackend::take_files(Platform& pc) {
  if (!take_files_) return;
  while (!files_ready_()) rest_ms(-1.0, 0);
  files_ready_ = nullptr;
  std::exchange(take_files_, nullptr)(pc);
}

void WebBackend::error_pause(Platform& pc) {
  // The page keeps the report on screen and beside it; nothing follows it.
  present_now(pc);
}

// The canvas keeps what it shows: only the rows that look different are
// converted and put again. Compared after the DAC: a fade of a black screen
// changes the DAC but shows nothing new; such a picture is taken as it is,
// so that the next wait compares indexes again.
bool WebBackend::present_changes(const Platform& pc) {
  const std::array<std::uint32_t, 256> colours = shown_colours(pc.dac);
  const RowSpan rows = screen_rows_changed(canvas_, pc, colours);
  if (rows.empty()) {
    if (canvas_.colours != colours) take_screen(canvas_, pc, colours, rows);
    return false;
  }
  take_screen(canvas_, pc, colours, rows);
  show_picture(canvas_.rgba.get(), canvas_.width, canvas_.height, rows.first, rows.last - rows.first + 1);
  return true;
}

}  // namespace kelpo
