// The web backend: the program runs as one long call that gives the browser
// its turn at every wait (Asyncify), so a waiting page costs next to nothing
// and the page's events arrive while the program rests.
#include "backends/web/backend_web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <string_view>

#include "platform/platform.h"

namespace kelpo {

namespace {

constexpr const char* screen_target = "#screen";
constexpr double ns_per_ms = 1e6;

// Rests until ms have passed or the page wakes the program for an event.
EM_ASYNC_JS(void, rest_ms, (double ms), {
  await new Promise(resolve => {
    const done = () => { clearTimeout(timer); Module.kelpoWake = null; resolve(); };
    const timer = setTimeout(done, Math.ceil(ms));
    Module.kelpoWake = done;
  });
});

EM_JS(void, wake_program, (), {
  if (Module.kelpoWake) Module.kelpoWake();
});

// The page puts the picture into its canvas (see page.js).
EM_JS(void, show_picture, (const void* rgba, int width, int height), {
  Module.kelpoShow(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

// The emulated keyboard's key for a key of the page, if the game can see it.
// The browser has already applied Shift, Caps Lock and Num Lock to `key`.
std::optional<Key> key_for(const EmscriptenKeyboardEvent& event) {
  const std::string_view key = event.key;
  if (key == "ArrowUp" || key == "Up") return key_up;
  if (key == "ArrowDown" || key == "Down") return key_down;
  if (key == "ArrowLeft" || key == "Left") return key_left;
  if (key == "ArrowRight" || key == "Right") return key_right;
  if (key == "Enter") return key_enter;
  if (key == "Escape" || key == "Esc") return key_escape;
  if (key == " " || key == "Spacebar") return key_space;
  // Control, Alt and Meta chords are the browser's, not typed characters.
  if (event.ctrlKey || event.altKey || event.metaKey) return std::nullopt;
  if (key.size() == 1 && key[0] > ' ' && key[0] < 127) return Key{static_cast<std::uint8_t>(key[0]), 0};
  return std::nullopt;
}

std::string source_of(const EmscriptenKeyboardEvent& event) {
  return event.code[0] != '\0' ? std::string(event.code) : std::string(event.key);
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void* self) {
  auto& backend = *static_cast<WebBackend*>(self);
  const auto key = key_for(*event);
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    backend.page_key(PageKey{source_of(*event), key.value_or(Key{}), false});
    return key.has_value();
  }
  if (!key) return EM_FALSE;  // the browser's own keys keep working
  // The platform repeats held keys at the BIOS rate; the browser's repeat would double it.
  if (event->repeat == 0) backend.page_key(PageKey{source_of(*event), *key, true});
  return EM_TRUE;  // no scrolling, no typing into the page
}

EM_BOOL on_blur(int /*type*/, const EmscriptenFocusEvent* /*event*/, void* self) {
  static_cast<WebBackend*>(self)->page_blur();
  return EM_FALSE;
}

}  // namespace

WebBackend::WebBackend(WebOptions options) : options_(std::move(options)), start_ms_(emscripten_get_now()) {
  if (options_.script) queue_.emplace(*options_.script);
  emscripten_set_keydown_callback(screen_target, this, EM_FALSE, on_key);
  emscripten_set_keyup_callback(screen_target, this, EM_FALSE, on_key);
  emscripten_set_blur_callback(screen_target, this, EM_FALSE, on_blur);
}

WebBackend::~WebBackend() {
  emscripten_set_keydown_callback(screen_target, nullptr, EM_FALSE, nullptr);
  emscripten_set_keyup_callback(screen_target, nullptr, EM_FALSE, nullptr);
  emscripten_set_blur_callback(screen_target, nullptr, EM_FALSE, nullptr);
  if (frame_requested_) emscripten_cancel_animation_frame(frame_id_);
}

std::int64_t WebBackend::now_ns() {
  return static_cast<std::int64_t>((emscripten_get_now() - start_ms_) * ns_per_ms);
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
  frame_for_ = &pc;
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
    std::cerr << "kelpo: script line " << event.line << ": shots are for --headless\n";
  }
}

std::int64_t WebBackend::next_timed_ns() const {
  if (!queue_) return INT64_MAX;
  return queue_->next_timed_ns().value_or(INT64_MAX);
}

// Presents need no wake-up here: the browser's frames draw while the program rests.
void WebBackend::idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason /*reason*/) {
  deadline_ns = std::min(deadline_ns, next_timed_ns());
  request_frame(pc);
  const std::int64_t wait_ns = deadline_ns - now_ns();
  if (page_keys_.empty() && wait_ns > 0) rest_ms(static_cast<double>(wait_ns) / ns_per_ms);
  pump(pc);
}

void WebBackend::error_pause(Platform& pc) {
  // The page keeps the report on screen and beside it; nothing follows it.
  present_now(pc);
}

void WebBackend::request_frame(const Platform& pc) {
  if (frame_requested_ || !shows_new_picture(pc)) return;
  frame_for_ = &pc;
  frame_requested_ = true;
  frame_id_ = emscripten_request_animation_frame(&WebBackend::on_frame, this);
}

int WebBackend::on_frame(double /*time*/, void* self) {
  auto& backend = *static_cast<WebBackend*>(self);
  backend.frame_requested_ = false;
  if (backend.frame_for_ != nullptr) backend.present_now(*backend.frame_for_);
  return EM_FALSE;
}

void WebBackend::present_now(const Platform& pc) {
  if (!shows_new_picture(pc)) return;
  const RgbPicture picture = render_screen(pc);
  rgba_.resize(picture.pixels.size());
  // 0xRRGGBB to the canvas's bytes R, G, B, A in memory order.
  std::transform(picture.pixels.begin(), picture.pixels.end(), rgba_.begin(), [](std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
  });
  show_picture(rgba_.data(), picture.width, picture.height);
  remember_picture(presented_, index_picture(pc, text_), shown_colours(pc.dac));
}

// Compared after the DAC: a fade of a black screen changes the DAC but shows nothing new.
bool WebBackend::shows_new_picture(const Platform& pc) {
  return picture_differs(presented_, index_picture(pc, text_), shown_colours(pc.dac));
}

}  // namespace kelpo
