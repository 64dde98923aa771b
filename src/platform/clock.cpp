// The BIOS tick counter, the VGA frame clock, and the delays built on them.
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/backend.h"
#include "platform/platform.h"

namespace kelpo {

namespace {

__extension__ using Int128 = __int128;

// The PIT runs at 1,193,182 Hz and the BIOS counts every 65,536th period.
constexpr std::int64_t pit_hz = 1193182;
constexpr std::int64_t pit_divisor = 65536;
constexpr std::int64_t ns_per_second = 1'000'000'000;
constexpr std::int64_t retrace_ns = 64'000;  // the retrace bit is set at the end of each frame
// Past some 292 years the nanoseconds no longer fit: that time never comes.
constexpr double never_ticks = 1e11;

std::uint64_t ticks_at(std::int64_t ns) {
  if (ns <= 0) return 0;
  // In 64 bits for the first two hours or so, the same count without the
  // 128-bit division that every clock read would otherwise pay.
  constexpr std::int64_t narrow_ns = std::numeric_limits<std::int64_t>::max() / pit_hz;
  if (ns <= narrow_ns) return static_cast<std::uint64_t>(ns * pit_hz / (pit_divisor * ns_per_second));
  return static_cast<std::uint64_t>(Int128{ns} * pit_hz / (Int128{pit_divisor} * ns_per_second));
}

// The first instant of whole tick k: exact, so that a wait for tick k lands
// on tick k; in 64 bits while the product fits (some 140,000 ticks), else in 128.
std::int64_t whole_tick_time_ns(std::uint64_t k) {
  constexpr std::uint64_t narrow_ticks =
      static_cast<std::uint64_t>((std::numeric_limits<std::int64_t>::max() - pit_hz) / (pit_divisor * ns_per_second));
  if (k <= narrow_ticks) return (static_cast<std::int64_t>(k) * pit_divisor * ns_per_second + pit_hz - 1) / pit_hz;
  const Int128 numerator = static_cast<Int128>(k) * pit_divisor * ns_per_second;
  return static_cast<std::int64_t>((numerator + pit_hz - 1) / pit_hz);
}

// The BIOS count that many whole ticks after the program started.
std::uint32_t count_at(const Platform& pc, std::uint64_t ticks) {
  return static_cast<std::uint32_t>((pc.start_tick + ticks) % ticks_per_day);
}

}  // namespace

std::int64_t next_tick_time_ns(Platform& pc) {
  const std::uint64_t next = ticks_since_start(pc) + 1;
  if (static_cast<double>(next) >= never_ticks) return tick_time_ns(static_cast<double>(next));
  return whole_tick_time_ns(next);
}

std::int64_t next_frame_time_ns(std::int64_t now_ns) { return (now_ns / frame_period_ns + 1) * frame_period_ns; }

std::int64_t tick_time_ns(double ticks) {
  if (!(ticks > 0.0)) return 0;
  if (ticks >= never_ticks) return std::numeric_limits<std::int64_t>::max();
  const double whole = std::floor(ticks);
  std::int64_t ns = whole_tick_time_ns(static_cast<std::uint64_t>(whole));
  if (ticks > whole) {
    ns += static_cast<std::int64_t>(
        std::ceil((ticks - whole) * static_cast<double>(pit_divisor) * static_cast<double>(ns_per_second) /
                  static_cast<double>(pit_hz)));
  }
  return ns;
}

std::uint64_t ticks_since_start(Platform& pc) { return ticks_at(pc.host.now_ns()); }

std::uint32_t tick_count(Platform& pc) {
  pc.host.pump(pc);
  return count_at(pc, ticks_since_start(pc));
}

std::uint32_t tick_of_day_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return tick_of_day_at(static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec);
}

std::uint32_t tick_of_day_at(std::int64_t seconds) {
  return static_cast<std::uint32_t>(ticks_at(seconds * ns_per_second) % ticks_per_day);
}

void wait_ticks(Platform& pc, float n) {
  pc.host.pump(pc);
  const std::uint64_t first = ticks_since_start(pc);
  const std::uint32_t start = count_at(pc, first);
  // The wait ends on the first whole tick at least n after its start; n a day
  // or more (or NaN) is never reached, the count wrapping first.
  const double whole = std::ceil(static_cast<double>(n));
  pc.tick_wait_end_ns = whole < static_cast<double>(ticks_per_day)
                            ? tick_time_ns(static_cast<double>(first) + whole)
                            : std::numeric_limits<std::int64_t>::max();
  std::uint32_t now = start;
  for (;;) {
    // Modulo the day, so a wait across midnight counts the same increments.
    const std::uint32_t elapsed = (now + ticks_per_day - start) % ticks_per_day;
    if (static_cast<double>(elapsed) >= static_cast<double>(n)) break;
    pc.host.idle_until(pc, next_tick_time_ns(pc), IdleReason::Tick);
    now = tick_count(pc);
  }
  pc.tick_wait_end_ns = 0;
}

void wait_retrace_over(Platform& pc) {
  for (;;) {
    pc.host.pump(pc);
    const std::int64_t now = pc.host.now_ns();
    const std::int64_t frame_end = next_frame_time_ns(now);
    if (now < frame_end - retrace_ns) return;
    pc.host.idle_until(pc, frame_end, IdleReason::Frame);
  }
}

void wait_next_frame(Platform& pc) {
  const std::int64_t frame_start = next_frame_time_ns(pc.host.now_ns());
  while (pc.host.now_ns() < frame_start) {
    pc.host.idle_until(pc, frame_start, IdleReason::Frame);
    pc.host.pump(pc);
  }
}

}  // namespace kelpo
