#include <gtest/gtest.h>

#include <ostream>

#include <limits>
#include <vector>

#include "pc_fixture.h"

namespace kelpo {
namespace {

using testing::HeadlessPc;

// Moves the virtual clock to a point inside a tick period.
void advance_ns(HeadlessPc& h, std::int64_t ns) { h.backend.idle_until(h.pc, h.backend.now_ns() + ns, IdleReason::Tick); }

constexpr double tick_ns = 65536.0e9 / 1193182.0;

TEST(TickCount, CountsAtTheBiosRateAndWrapsAtMidnight) {
  HeadlessPc h({}, ticks_per_day - 2);
  EXPECT_EQ(tick_count(h.pc), ticks_per_day - 2);
  advance_ns(h, 10 * 1'000'000'000LL);  // ten seconds: 182 ticks
  EXPECT_EQ(ticks_since_start(h.pc), 182U);
  EXPECT_EQ(tick_count(h.pc), 180U);
}

TEST(TickTime, TimesBeyondTheNanosecondRangeNeverCome) {
  EXPECT_EQ(tick_time_ns(1e25), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(tick_time_ns(1e40), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(tick_time_ns(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(tick_time_ns(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_LT(tick_time_ns(1e9), std::numeric_limits<std::int64_t>::max());
}

TEST(WaitTicks, SevenTicksAcrossMidnightEndAtFour) {
  HeadlessPc h({}, 1573037);
  wait_ticks(h.pc, 7);
  EXPECT_EQ(tick_count(h.pc), 4U);
  EXPECT_EQ(ticks_since_start(h.pc), 7U);
}

struct WaitCase {
  const char* name;
  float n;
  double phase;      // where in the tick period the call falls, 0..1
  double min_ticks;  // tick periods the wait lasts
  double max_ticks;
};

// Named by its case in test listings.
void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitTicksLasts : public ::testing::TestWithParam<WaitCase> {};

// Notes the end each tick rest of a wait announces.
struct AnnouncingBackend : HeadlessBackend {
  AnnouncingBackend() : HeadlessBackend(HeadlessOptions{{}, ".", std::nullopt}) {}
  void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) override {
    if (reason == IdleReason::Tick) announced.push_back(pc.tick_wait_end_ns);
    HeadlessBackend::idle_until(pc, deadline_ns, reason);
  }
  std::vector<std::int64_t> announced;
};

TEST_P(WaitTicksLasts, AsManyPeriodsAsItsNextWholeNumber) {
  const WaitCase& c = GetParam();
  AnnouncingBackend backend;
  Platform pc(backend);
  backend.idle_until(pc, static_cast<std::int64_t>(c.phase * tick_ns), IdleReason::Keyboard);
  backend.announced.clear();
  const std::int64_t start = backend.now_ns();
  wait_ticks(pc, c.n);
  const double lasted = static_cast<double>(backend.now_ns() - start) / tick_ns;
  EXPECT_GE(lasted, c.min_ticks - 1e-6);
  EXPECT_LE(lasted, c.max_ticks + 1e-6);
  // Every rest of the wait knew the instant it ends, to the nanosecond.
  for (const std::int64_t end : backend.announced) EXPECT_EQ(end, backend.now_ns());
  EXPECT_EQ(backend.announced.empty(), c.max_ticks == 0.0);
  EXPECT_EQ(pc.tick_wait_end_ns, 0);
}

INSTANTIATE_TEST_SUITE_P(
    All, WaitTicksLasts,
    ::testing::Values(WaitCase{"zero", 0.0F, 0.5, 0.0, 0.0}, WaitCase{"negative", -3.0F, 0.5, 0.0, 0.0},
                      WaitCase{"tiny_early", 0.0001F, 0.1, 0.9, 0.9}, WaitCase{"tiny_late", 0.0001F, 0.95, 0.05, 0.05},
                      WaitCase{"one", 1.0F, 0.3, 0.7, 0.7}, WaitCase{"hundredth", 0.01F, 0.3, 0.7, 0.7},
                      WaitCase{"seven", 7.0F, 0.2, 6.0, 7.0}, WaitCase{"fraction", 2.5F, 0.5, 2.0, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The BIOS count of a time of day: whole ticks since midnight, at the PIT's rate.
TEST(TickOfDay, CountsWholeTicksSinceMidnight) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t tick;
  };
  for (const Case c : {Case{0, 0}, Case{1, 18}, Case{3600, 65543}, Case{43200, 786521}, Case{86399, 1573024}}) {
    EXPECT_EQ(tick_of_day_at(c.seconds), c.tick) << c.seconds << " s";
  }
}

TEST(WaitTicks, TinyDelaysNearAFullDayStillWait) {
  // Near 1.5 million a single-precision start + 0.0001 equals start.
  HeadlessPc h({}, 1500000);
  wait_ticks(h.pc, 0.0001F);
  EXPECT_EQ(ticks_since_start(h.pc), 1U);
}

TEST(Frames, WaitNextFrameStepsOneVgaFrame) {
  HeadlessPc h;
  for (int i = 0; i < 64; ++i) {
    wait_retrace_over(h.pc);
    wait_next_frame(h.pc);
  }
  // 64 frames at 70.086 Hz: about 0.91 s.
  EXPECT_EQ(h.backend.now_ns(), 64 * frame_period_ns);
}

TEST(Headless, UntilEndsTheRun) {
  HeadlessBackend backend(HeadlessOptions{{}, ".", 100.0});
  Platform pc(backend);
  EXPECT_THROW(wait_ticks(pc, 500), ProgramEnd);
  EXPECT_EQ(ticks_since_start(pc), 100U);
}

TEST(Headless, IdleKeyboardWithTheScriptUsedUpEndsTheRun) {
  HeadlessPc h;
  // The empty reads of a flush are not a wait for a key.
  EXPECT_NO_THROW(flush_keys(h.pc));
  const std::uint64_t flushed = h.pc.keyboard_reads;
  // A loop of empty reads rests at every fourth (each rest takes it to the
  // next tick); the fiftieth rest with nothing left to play ends the run.
  try {
    for (int read = 0; read < 10'000; ++read) read_key(h.pc);
    FAIL() << "the run went on after 10,000 idle reads";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(h.pc.keyboard_reads - flushed, 200U);
  EXPECT_EQ(ticks_since_start(h.pc), 49U) << "the last rest ends the run before its tick";
}

// The retrace bit is set for the last 64 us of each frame: wait_retrace_over
// returns at once before it and waits out the frame while it is set.
struct RetraceCase {
  const char* name;
  std::int64_t before_frame_end_ns;  // where in the frame it is called
  bool waits;
};

void PrintTo(const RetraceCase& c, std::ostream* out) { *out << c.name; }

// A clock set by hand: idle time passes to the deadline.
class SetClock : public Backend {
 public:
  std::int64_t now_ns() override { return now; }
  void pump(Platform&) override {}
  void idle_until(Platform&, std::int64_t deadline_ns, IdleReason) override { now = deadline_ns; }
  std::int64_t now = 0;
};

class RetraceWindow : public ::testing::TestWithParam<RetraceCase> {};

TEST_P(RetraceWindow, WaitRetraceOverWaitsOnlyWhileTheBitIsSet) {
  SetClock clock;
  Platform pc(clock);
  const std::int64_t frame_end = 5 * frame_period_ns;
  clock.now = frame_end - GetParam().before_frame_end_ns;
  wait_retrace_over(pc);
  EXPECT_EQ(clock.now, GetParam().waits ? frame_end : frame_end - GetParam().before_frame_end_ns);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RetraceWindow,
    ::testing::Values(RetraceCase{"frame_start", frame_period_ns, false},
                      RetraceCase{"just_before_the_bit", 64'001, false},
                      RetraceCase{"the_bit_set", 64'000, true},
                      RetraceCase{"last_nanosecond", 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo
