// The headless backend: time passes only when the program waits.
#include "backends/headless/backend_headless.h"

#include <algorithm>
#include <numeric>
#include <system_error>

#include <unistd.h>

#include "host/atomic_file.h"
#include "platform/platform.h"
#include "platform/safe_text.h"

namespace kelpo {

void check_shots(const std::vector<ScriptEvent>& script, const std::filesystem::path& dir,
                 const std::string& script_name) {
  std::error_code ec;
  const std::string where = "--shots " + in_quotes(dir.string());
  if (!std::filesystem::exists(dir, ec)) throw ScriptError(where + ": no such directory");
  if (!std::filesystem::is_directory(dir, ec)) throw ScriptError(where + " is not a directory");
  bool any_shot = false;
  for (const ScriptEvent& event : script) {
    if (event.kind != ScriptEvent::Kind::Shot) continue;
    any_shot = true;
    if (std::filesystem::is_directory(dir / event.file, ec)) {
      throw ScriptError(shortened(script_name) + ":" + std::to_string(event.line) + ": shot " + in_quotes(event.file) +
                        " is a directory in " + where);
    }
  }
  if (any_shot && ::access(dir.c_str(), W_OK | X_OK) != 0) {
    throw ScriptError(where + " cannot be written: " + std::generic_category().message(errno));
  }
}

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {}

void HeadlessBackend::apply(Platform& pc, const ScriptEvent& event) {
  if (!apply_script_event(pc, event)) write_png(options_.shots_dir / event.file, render_screen(pc));
}

void HeadlessBackend::pump(Platform& pc) {
  while (const ScriptEvent* event = queue_.take_timed(now_)) apply(pc, *event);
}

void HeadlessBackend::keyboard_read(Platform& pc, std::uint64_t n) {
  pump(pc);
  while (const ScriptEvent* event = queue_.take_at_read(n)) apply(pc, *event);
}

// A blocking read that waits for a key which only a later read would give
// can never end: say so rather than spin for ever.
void HeadlessBackend::check_progress(const Platform& pc) const {
  if (!pc.in_blocking_read || !queue_.timed_done() || pc.keyboard.repeating) return;
  const ScriptEvent* next = queue_.next_at_read();
  if (next == nullptr) return;
  throw ScriptError(shortened(options_.script_name) + ":" + std::to_string(next->line) + ": @" + std::to_string(next->read) +
                    " never comes: read " + std::to_string(pc.keyboard_reads) +
                    " waits for a key and no line gives one before it");
}

void HeadlessBackend::idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) {
  // Waiting for a key that no line of the script will ever type: the run is
  // over.
  if (reason == IdleReason::Keyboard) {
    check_progress(pc);
    ++idle_reads_;
    if (idle_reads_ >= idle_reads_to_end && queue_.done() && pc.keyboard.held.empty()) throw ProgramEnd{0};
  } else {
    idle_reads_ = 0;
  }
  // A key for the next read arrives now: a loop resting between two reads
  // wakes at once, as the window does on a key.
  if (reason == IdleReason::Keyboard && !pc.in_blocking_read && queue_.next_at_read() != nullptr &&
      queue_.next_at_read()->read == pc.keyboard_reads + 1) {
    return;
  }
  // The script's next timed line is the host's next input: it wakes the wait.
  if (const auto next = queue_.next_timed_ns(); next && *next > now_) deadline_ns = std::min(deadline_ns, *next);
  now_ = std::max(now_, deadline_ns);
  if (options_.until_ticks && static_cast<double>(ticks_since_start(pc)) >= *options_.until_ticks) {
    throw ProgramEnd{0};
  }
  pump(pc);
}

}  // namespace kelpo
