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

 private:
  void apply(Platform& pc, std::size_t index);
  std::vector<ScriptEvent> events_;
  std::vector<bool> done_;
  std::vector<std::size_t> timed_;  // in time order
  std::size_t next_timed_ = 0;
  std::size_t applied_ = 0;
};

}  // namespace kelpo
