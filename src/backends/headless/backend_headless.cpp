// The headless backend: time passes only when the program waits.
#include "backends/headless/backend_headless.h"

#include <algorithm>
#include <numeric>

#include "platform/platform.h"
#include "platform/png.h"

namespace kelpo {

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
  for (std::size_t i = 0; i < options_.script.size(); ++i) {
    (options_.script[i].at_read ? at_read_ : timed_).push_back(i);
  }
  // Each queue in the order it is consumed; lines sharing a time or a read
  // act in file order.
  const auto& script = options_.script;
  std::stable_sort(timed_.begin(), timed_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].tick < script[b].tick; });
  std::stable_sort(at_read_.begin(), at_read_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].read < script[b].read; });
}

void HeadlessBackend::apply(Platform& pc, std::size_t index) {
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

std::optional<std::int64_t> HeadlessBackend::next_timed_ns() const {
  if (next_timed_ >= timed_.size()) return std::nullopt;
  return tick_time_ns(options_.script[timed_[next_timed_]].tick);
}

void HeadlessBackend::pump(Platform& pc) {
  while (next_timed_ < timed_.size() && *next_timed_ns() <= now_) apply(pc, timed_[next_timed_++]);
}

void HeadlessBackend::keyboard_read(Platform& pc, std::uint64_t n) {
  pump(pc);
  const auto& script = options_.script;
  // Reads only count up, so a line for an earlier read can no longer act.
  while (next_at_read_ < at_read_.size() && script[at_read_[next_at_read_]].read < n) ++next_at_read_;
  while (next_at_read_ < at_read_.size() && script[at_read_[next_at_read_]].read == n) {
    apply(pc, at_read_[next_at_read_++]);
  }
}

bool HeadlessBackend::script_done() const {
  return next_timed_ == timed_.size() && next_at_read_ == at_read_.size();
}

// A blocking read that waits for a key which only a later read would give
// can never end: say so rather than spin for ever.
void HeadlessBackend::check_progress(const Platform& pc) const {
  if (!pc.in_blocking_read || next_timed_ < timed_.size() || pc.keyboard.repeating) return;
  if (next_at_read_ >= at_read_.size()) return;
  const ScriptEvent* next = &options_.script[at_read_[next_at_read_]];
  throw ScriptError(options_.script_name + ":" + std::to_string(next->line) + ": @" + std::to_string(next->read) +
                    " never comes: read " + std::to_string(pc.keyboard_reads) +
                    " waits for a key and no line gives one before it");
}

void HeadlessBackend::idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) {
  // Waiting for a key that no line of the script will ever type: the run is
  // over.
  if (reason == IdleReason::Keyboard) {
    check_progress(pc);
    ++idle_reads_;
    if (idle_reads_ >= idle_reads_to_end && script_done() && pc.keyboard.held.empty()) throw ProgramEnd{0};
  } else {
    idle_reads_ = 0;
  }
  // A key for the next read arrives now: a loop resting between two reads
  // wakes at once, as the window does on a key.
  if (reason == IdleReason::Keyboard && !pc.in_blocking_read && next_at_read_ < at_read_.size() &&
      options_.script[at_read_[next_at_read_]].read == pc.keyboard_reads + 1) {
    return;
  }
  // The script's next timed line is the host's next input: it wakes the wait.
  if (const auto next = next_timed_ns(); next && *next > now_) deadline_ns = std::min(deadline_ns, *next);
  now_ = std::max(now_, deadline_ns);
  if (options_.until_ticks && static_cast<double>(ticks_since_start(pc)) >= *options_.until_ticks) {
    throw ProgramEnd{0};
  }
  pump(pc);
}

}  // namespace kelpo
