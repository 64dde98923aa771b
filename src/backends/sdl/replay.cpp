// Replaying a recording in the window, at the game's own pace.
#include "backends/sdl/replay.h"

#include <algorithm>

#include "platform/platform.h"

namespace kelpo {

ReplayFeed::ReplayFeed(std::vector<ScriptEvent> events) : events_(std::move(events)) {
  done_.assign(events_.size(), false);
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (!events_[i].at_read) timed_.push_back(i);
  }
  std::stable_sort(timed_.begin(), timed_.end(),
                   [this](std::size_t a, std::size_t b) { return events_[a].tick < events_[b].tick; });
}

void ReplayFeed::apply(Platform& pc, std::size_t index) {
  done_[index] = true;
  ++applied_;
  const ScriptEvent& event = events_[index];
  switch (event.kind) {
    case ScriptEvent::Kind::Key: type_key(pc, event.key); break;
    case ScriptEvent::Kind::Down: press_key(pc, event.key); break;
    case ScriptEvent::Kind::Up: release_key(pc, event.key); break;
    case ScriptEvent::Kind::Shot: break;  // a test's picture, not the viewer's
    case ScriptEvent::Kind::Quit:
      record_quit(pc);
      throw ProgramEnd{0};
  }
}

void ReplayFeed::keyboard_read(Platform& pc, std::uint64_t n) {
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (!done_[i] && events_[i].at_read && events_[i].read == n) apply(pc, i);
  }
}

void ReplayFeed::due(Platform& pc, std::int64_t now_ns) {
  while (next_timed_ < timed_.size() && tick_time_ns(events_[timed_[next_timed_]].tick) <= now_ns) {
    apply(pc, timed_[next_timed_++]);
  }
}

}  // namespace kelpo
