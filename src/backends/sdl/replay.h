// A recording played into the window's keyboard in place of the player.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/headless/backend_headless.h"

namespace kelpo {

class ReplayFeed {
 public:
  explicit ReplayFeed(std::vector<ScriptEvent> events);
  // Events are left to play.
  bool playing() const { return applied_ < events_.size(); }
  // "@N" lines during the n-th keyboard read.
  void keyboard_read(Platform& pc, std::uint64_t n);
  // Timed lines that are due at now_ns.
  void due(Platform& pc, std::int64_t now_ns);
  // When the next timed line is due (ns), or -1 when none is left.
  std::int64_t next_timed_ns() const;
  // Whether a line acts at the n-th keyboard read.
  bool acts_at_read(std::uint64_t n) const;

 private:
  void apply(Platform& pc, std::size_t index);
  std::vector<ScriptEvent> events_;
  // Two queues, each consumed from its front: the lines in time order and in read order.
  std::vector<std::size_t> timed_;
  std::size_t next_timed_ = 0;
  std::vector<std::size_t> at_read_;
  std::size_t next_at_read_ = 0;
  std::size_t applied_ = 0;
};

}  // namespace kelpo
