// Replaying a recording in the window, at the game's own pace.
#include "backends/sdl/replay.h"

namespace kelpo {

ReplayFeed::ReplayFeed(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

void ReplayFeed::apply(WindowHost& host, const ScriptEvent& event) {
  // A shot line is a test's picture, not the viewer's: nothing to do.
  play_script_event(host, event);
}

void ReplayFeed::keyboard_read(WindowHost& host, std::uint64_t n) {
  while (const ScriptEvent* event = queue_.take_at_read(n)) apply(host, *event);
}

bool ReplayFeed::acts_at_read(std::uint64_t n) const {
  return queue_.next_at_read() != nullptr && queue_.next_at_read()->read == n;
}

std::int64_t ReplayFeed::next_timed_ns() const { return queue_.next_timed_ns().value_or(-1); }

void ReplayFeed::due(WindowHost& host, std::int64_t now_ns) {
  while (const ScriptEvent* event = queue_.take_timed(now_ns)) apply(host, *event);
}

}  // namespace kelpo
