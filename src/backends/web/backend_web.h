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

  // The screen as it stands into the canvas (the last picture of a run).
  void present_now(const Platform& pc) { present_changes(pc); }
  // From the page's event handlers, while the program rests.
  void page_key(PageKey key);
  void page_blur();
  // As the program opens a file: the first picture goes up there.
  void opening_file(Platform& pc);
  // Work the first picture need not wait for: done once the page has had
  // its turn to draw it.
  void after_first_picture(std::function<void()> job);
  // The game's files, which the first picture need not wait for either:
  // taken as the program first opens one, once the page has them (ready
  // tells), and before the job after the first picture.
  void before_first_file(std::function<bool()> ready, std::function<void(Platform&)> take);

 private:
  void apply(Platform& pc, const ScriptEvent& event);
  // Whether the screen shows anything new; puts it into the canvas if so.
  bool present_changes(const Platform& pc);
  std::int64_t next_timed_ns() const;
  void take_files(Platform& pc);

  WebOptions options_;
  double start_ms_ = 0.0;
  std::optional<std::int64_t> now_;  // the clock as read since the last wait began
  std::deque<PageKey> page_keys_;   // arrived while the program rested
  std::map<std::string, Key> held_;
  std::optional<ScriptQueue> queue_;  // the script given in the page's address
  CanvasPicture canvas_;  // what the canvas shows
  std::function<void()> after_first_picture_;
  std::function<bool()> files_ready_;
  std::function<void(Platform&)> take_files_;
};

}  // namespace kelpo
