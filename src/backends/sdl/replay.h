// A recording played into the window's keyboard in place of the player.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/sdl/window_host.h"
#include "script/script.h"

namespace kelpo {

class ReplayFeed {
 public:
  explicit ReplayFeed(std::vector<ScriptEvent> events);
  ReplayFeed(const ReplayFeed&) = delete;  // the queue points into the events
  ReplayFeed& operator=(const ReplayFeed&) = delete;
  // Events are left to play.
  bool playing() const { return !queue_.done(); }
  // "@N" lines during the n-th keyboard read.
  void keyboard_read(WindowHost& host, std::uint64_t n);
  // Timed lines that are due at now_ns.
  void due(WindowHost& host, std::int64_t now_ns);
  // When the next timed line is due (ns), or -1 when none is left.
  std::int64_t next_timed_ns() const;
  // Whether a line acts at the n-th keyboard read.
  bool acts_at_read(std::uint64_t n) const;

 private:
  static void apply(WindowHost& host, const ScriptEvent& event);
  std::vector<ScriptEvent> events_;
  ScriptQueue queue_{events_};
};

}  // namespace kelpo
