// Replaying a recording in the window, at the game's own pace.
#include "backends/sdl/replay.h"

#include <algorithm>

#include "platform/platform.h"

namespace kelpo {

ReplayFeed::ReplayFeed(std::vector<ScriptEvent> events) : events_(std::move(events)) {
  for (std::size_t i = 0; i < events_.size(); ++i) (events_[i].at_read ? at_read_ : timed_).push_back(i);
  // Lines sharing a time or a read act in file order.
  std::stable_sort(timed_.begin(), timed_.end(),
                   [this](std::size_t a, std::size_t b) { return events_[a].tick < events_[b].tick; });
  std::stable_sort(at_read_.begin(), at_read_.end(),
                   [this](std::size_t a, std::size_t b) { return events_[a].read < events_[b].read; });
}

void ReplayFeed::apply(Platform& pc, std::size_t index) {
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
  // Reads only count up: a line for an earlier read can no longer act.
  while (next_at_read_ < at_read_.size() && events_[at_read_[next_at_read_]].read < n) {
    ++next_at_read_;
    ++applied_;
  }
  while (next_at_read_ < at_read_.size() && events_[at_read_[next_at_read_]].read == n) {
    apply(pc, at_read_[next_at_read_++]);
  }
}

bool ReplayFeed::acts_at_read(std::uint64_t n) const {
  return next_at_read_ < at_read_.size() && events_[at_read_[next_at_read_]].read == n;
}

std::int64_t ReplayFeed::next_timed_ns() const {
  return next_timed_ < timed_.size() ? tick_time_ns(events_[timed_[next_timed_]].tick) : -1;
}

void ReplayFeed::due(Platform& pc, std::int64_t now_ns) {
  while (next_timed_ < timed_.size() && tick_time_ns(events_[timed_[next_timed_]].tick) <= now_ns) {
    apply(pc, timed_[next_timed_++]);
  }
}

}  // namespace kelpo
