// The web backend: the emulated PC's screen in the page's canvas, the page's
// keyboard (or a script from its address), the browser's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/web/canvas_picture.h"
#include "script/script.h"
#include "platform/shown_picture.h"
#include "platform/backend.h"

namespace kelpo {

struct WebOptions {
  // Keys from the page's address in place of the keyboard.
  std::optional<std::vector<ScriptEvent>> script;
};

// A key going down or up on the page, as its event handler saw it.
struct PageKey {
  std::string source;  // the physical key (KeyboardEvent.code), so it goes up as it went down
  Key key;
  bool down = false;
};

class WebBackend final : public Backend {
 public:
  explicit WebBackend(WebOptions options);
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  std::int64_t now_ns() override;
  void pump(Platform& pc) override;
  void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) override;
  void keyboard_read(Platform& pc, std::uint64_t n) override;
  void error_pause(Platform& pc) override;

  // The last picture of a run that has ended, without waiting for a frame.
  void present_now(const Platform& pc);
  // From the page's event handlers, while the program rests.
  void page_key(PageKey key);
  void page_blur();
  // Work the first picture need not wait for: done once the page has had
  // its turn to draw it.
  void after_first_picture(std::function<void()> job);

 private:
  void apply(Platform& pc, const ScriptEvent& event);
  // Whether the picture shows anything new; asks for a frame if so.
  bool request_frame(const Platform& pc);
  bool shows_new_picture(const Platform& pc);
  static int on_frame(double time, void* self);
  std::int64_t next_timed_ns() const;

  WebOptions options_;
  double start_ms_ = 0.0;
  std::deque<PageKey> page_keys_;   // arrived while the program rested
  std::map<std::string, Key> held_;
  std::optional<ScriptQueue> queue_;  // the script given in the page's address
  const Platform* frame_for_ = nullptr;  // the screen a requested frame shows
  bool frame_requested_ = false;
  long frame_id_ = 0;
  CanvasPicture canvas_;  // what the canvas shows
  std::function<void()> after_first_picture_;
  int quiet_polls_ = 0;  // keyboard polls in a row that showed nothing new
};

}  // namespace kelpo
