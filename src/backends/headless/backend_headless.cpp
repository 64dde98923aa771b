// The headless backend: time passes only when the program waits.
#include "backends/headless/backend_headless.h"

#include <algorithm>
#include <numeric>

#include "platform/platform.h"
#include "platform/png.h"

namespace kelpo {

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
  done_.assign(options_.script.size(), false);
  for (std::size_t i = 0; i < options_.script.size(); ++i) {
    if (!options_.script[i].at_read) timed_.push_back(i);
  }
  // Timed lines act in time order; lines sharing a time act in file order.
  std::stable_sort(timed_.begin(), timed_.end(),
                   [this](std::size_t a, std::size_t b) { return options_.script[a].tick < options_.script[b].tick; });
}

void HeadlessBackend::apply(Platform& pc, std::size_t index) {
  done_[index] = true;
  ++applied_;
  const ScriptEvent& event = options_.script[index];
  switch (event.kind) {
    case ScriptEvent::Kind::Key: type_key(pc, event.key); break;
    case ScriptEvent::Kind::Down: press_key(pc, event.key); break;
    case ScriptEvent::Kind::Up: release_key(pc, event.key); break;
    case ScriptEvent::Kind::Shot: write_png(options_.shots_dir / event.file, render_screen(pc)); break;
    case ScriptEvent::Kind::Quit:
      record_quit(pc);
      throw ProgramEnd{0};
  }
}

void HeadlessBackend::pump(Platform& pc) {
  while (next_timed_ < timed_.size() && tick_time_ns(options_.script[timed_[next_timed_]].tick) <= now_) {
    apply(pc, timed_[next_timed_++]);
  }
}

void HeadlessBackend::keyboard_read(Platform& pc, std::uint64_t n) {
  pump(pc);
  for (std::size_t i = 0; i < options_.script.size(); ++i) {
    if (!done_[i] && options_.script[i].at_read && options_.script[i].read == n) apply(pc, i);
  }
}

bool HeadlessBackend::script_done() const { return applied_ == options_.script.size(); }

void HeadlessBackend::idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) {
  // Waiting for a key that no line of the script will ever type: the run is
  // over. A short run of empty reads (flush_keys makes 14) is not a wait.
  if (reason == IdleReason::Keyboard) {
    ++idle_reads_;
    if (idle_reads_ >= idle_reads_to_end && script_done() && pc.keyboard.held.empty()) throw ProgramEnd{0};
  } else {
    idle_reads_ = 0;
  }
  now_ = std::max(now_, deadline_ns);
  if (options_.until_ticks && static_cast<double>(ticks_since_start(pc)) >= *options_.until_ticks) {
    throw ProgramEnd{0};
  }
  pump(pc);
}

}  // namespace kelpo
