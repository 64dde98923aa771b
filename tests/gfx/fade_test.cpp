// The 64-step fades: their arithmetic, their pace and their delays.
#include "gfx/fade.h"

#include <gtest/gtest.h>

#include <functional>

#include "gfx_fixture.h"

namespace kelpo::testing {
namespace {

// The headless backend, watching each wait for the next VGA frame: the DAC
// as a fade step left it, and the tick count around the wait.
class StepRecorder : public HeadlessBackend {
 public:
  StepRecorder() : HeadlessBackend(HeadlessOptions{}) {}
  // Only waits for a frame are recorded; the tick delays before and after a fade pass straight
  // through. The snapshot is taken before the wait, when the step has already written the DAC.
  void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) override {
    if (reason == IdleReason::Frame) {
      steps.push_back(pc.dac);
      ticks_at_step.push_back(ticks_since_start(pc));
      // Called after the snapshot, so a change made here shows up from the next step on. The
      // number passed counts from 1: it is the step just recorded.
      if (between_steps) between_steps(pc, steps.size());
    }
    HeadlessBackend::idle_until(pc, deadline_ns, reason);
    // Read once the base class has finished the wait, so this is the moment the frame began.
    if (reason == IdleReason::Frame) ns_after_step.push_back(now_ns());
  }
  std::vector<std::array<Rgb, 256>> steps;
  // Parallel to steps and ns_after_step: index k - 1 in all three belongs to step k.
  std::vector<std::uint64_t> ticks_at_step;
  std::vector<std::int64_t> ns_after_step;
  std::function<void(Platform&, std::size_t)> between_steps;
};

// Counts the ticks due by the given time; one falling exactly on ns is included, and a time before
// the first tick gives 0.
std::uint64_t ticks_at(std::int64_t ns) {
  std::uint64_t ticks = 0;
  while (tick_time_ns(static_cast<double>(ticks + 1)) <= ns) ++ticks;
  return ticks;
}

class FadeTest : public ::testing::Test {
 protected:
  FadeTest() {
    pc.dac = black;  // rather than the text mode's power-on colours
    // Components stay within the DAC's 0 to 63 and differ from each other in most entries, so
    // mixed-up channels show: entry 1 is (1, 7, 62).
    for (int i = 0; i < 256; ++i) {
      palette[static_cast<std::size_t>(i)] = Rgb{static_cast<std::uint8_t>(i % 64),
                                                 static_cast<std::uint8_t>(i * 7 % 64),
                                                 static_cast<std::uint8_t>(63 - i % 64)};
    }
  }
  static SavedPalette saved_from(const std::array<Rgb, 256>& colours) {
    SavedPalette saved;
    saved.dac = colours;
    return saved;
  }
  const std::array<Rgb, 256> black{};
  // Has to be declared before pc, which is built on it: members are initialised in the order of
  // declaration.
  StepRecorder backend;
  Platform pc{backend};
  std::array<Rgb, 256> palette{};
};

TEST_F(FadeTest, FadeOutRecordsThePaletteAndLeavesEveryEntryBlack) {
  pc.dac = palette;
  SavedPalette saved;
  // Filled with a value unlike the palette, so the last check proves that all the old contents
  // were replaced.
  saved.dac.fill(Rgb{9, 9, 9});
  fade_out(pc, saved);
  EXPECT_EQ(pc.dac, black);
  EXPECT_EQ(saved.dac, palette);
}

TEST_F(FadeTest, FadeOutLowersOneUnitPerFrameForSixtyFourFrames) {
  pc.dac[0] = Rgb{63, 10, 0};
  SavedPalette saved;
  fade_out(pc, saved);
  ASSERT_EQ(backend.steps.size(), 64U);
  // steps[0] already holds the first change, (62, 9, 0). Green reaches 0 at step 10 and red at
  // step 63, and both must stop there rather than wrap round to 255.
  for (std::size_t k = 1; k <= 64; ++k) {
    const auto after = static_cast<int>(k);
    const Rgb expected{static_cast<std::uint8_t>(std::max(63 - after, 0)),
                       static_cast<std::uint8_t>(std::max(10 - after, 0)), 0};
    ASSERT_EQ(backend.steps[k - 1][0], expected) << "after step " << k;
  }
}

TEST_F(FadeTest, FadeInReachesSixtyThreeAfterSixtyThreeStepsAndTheLastStepKeepsIt) {
  SavedPalette saved;
  saved.dac[200] = Rgb{63, 63, 63};
  saved.dac[1].red = 20;
  pc.dac[1] = Rgb{20, 0, 0};
  fade_in(pc, saved);
  ASSERT_EQ(backend.steps.size(), 64U);
  for (std::size_t k = 1; k <= 64; ++k) {
    // One unit a step from 0 gives 63 after step 63; step 64 finds the goal reached and changes
    // nothing.
    const auto level = static_cast<std::uint8_t>(std::min<std::size_t>(k, 63));
    ASSERT_EQ(backend.steps[k - 1][200], (Rgb{level, level, level})) << "after step " << k;
    // Already at its goal: written back unchanged every step.
    ASSERT_EQ(backend.steps[k - 1][1], (Rgb{20, 0, 0})) << "after step " << k;
  }
}

TEST_F(FadeTest, FadeInKeepsTheLargerOfTheLoadedAndTheSavedComponent) {
  // Colours loaded while dark, as a picture's are, against the recorded ones.
  const SavedPalette saved = saved_from(palette);
  std::array<Rgb, 256> loaded{};
  for (std::size_t i = 0; i < 256; ++i) {
    loaded[i] = Rgb{static_cast<std::uint8_t>(i * 3 % 64), static_cast<std::uint8_t>(i % 64),
                    static_cast<std::uint8_t>(i / 4)};
  }
  pc.dac = loaded;
  fade_in(pc, saved);
  // A fade-in only raises components, so one already above its goal stays. Entry 10 is saved as
  // (10, 6, 53) and loaded as (30, 10, 2), and ends as (30, 10, 53).
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb expected{std::max(palette[i].red, loaded[i].red), std::max(palette[i].green, loaded[i].green),
                       std::max(palette[i].blue, loaded[i].blue)};
    ASSERT_EQ(pc.dac[i], expected) << "entry " << i;
  }
}

TEST_F(FadeTest, EachStepWorksFromWhatTheDacHoldsNow) {
  SavedPalette saved;
  saved.dac[5] = Rgb{30, 30, 30};
  backend.between_steps = [](Platform& machine, std::size_t step) {
    // By then the entry has climbed to 10. The 50 written here is above the goal of 30, so it must
    // survive; a fade working from a copy made at its start would overwrite it.
    if (step == 10) dac_write(machine, 5, 50, 50, 50);
  };
  fade_in(pc, saved);
  EXPECT_EQ(pc.dac[5], (Rgb{50, 50, 50}));
}

TEST_F(FadeTest, EveryComponentStepsByTheRuleWhateverItsPlace) {
  // Every pair of a component and its goal, 0 to 63 each, over all 768
  // places: each one unit towards its goal (in) or towards 0 (out).
  for (int shift = 0; shift < 6; ++shift) {
    SavedPalette goal;
    // Treats the 256 entries as 768 bytes, which relies on Rgb being three bytes without padding.
    auto* now = reinterpret_cast<std::uint8_t*>(pc.dac.data());
    auto* want = reinterpret_cast<std::uint8_t*>(goal.dac.data());
    for (int i = 0; i < 768; ++i) {
      // Six rounds of 768 give pairs 0 to 4607, covering all 64 * 64 = 4096 combinations, with the
      // first 512 repeated. In round 2, component 100 is pair 602: value 26, goal 9, so it stays
      // 26 going in and drops to 25 going out.
      const int pair = i * 6 + shift;
      now[i] = static_cast<std::uint8_t>(pair % 64);
      want[i] = static_cast<std::uint8_t>(pair / 64 % 64);
    }
    const std::array<Rgb, 256> before = pc.dac;
    fade_in_step(pc, goal);
    const auto* before_bytes = reinterpret_cast<const std::uint8_t*>(before.data());
    for (int i = 0; i < 768; ++i) {
      const int expected = before_bytes[i] < want[i] ? before_bytes[i] + 1 : before_bytes[i];
      ASSERT_EQ(now[i], expected) << "in: component " << i << " from " << int{before_bytes[i]} << " to " << int{want[i]};
    }
    // Puts the starting values back so that the fade-out step is judged from them and not from the
    // raised ones. The now pointer stays valid, since the assignment copies into the same array.
    pc.dac = before;
    fade_out_step(pc);
    for (int i = 0; i < 768; ++i) {
      ASSERT_EQ(now[i], before_bytes[i] > 0 ? before_bytes[i] - 1 : 0) << "out: component " << i;
    }
  }
}

TEST_F(FadeTest, BlackStaysBlackThroughBothFades) {
  SavedPalette saved = saved_from(palette);
  // Recording happens at every fade-out, so fading a black screen replaces the saved colours with
  // black, and the fade-in that follows has nothing to bring back.
  fade_out(pc, saved);
  EXPECT_EQ(saved.dac, black);
  fade_in(pc, saved);
  EXPECT_EQ(pc.dac, black);
}

TEST_F(FadeTest, FadeOutWaitsSevenTicksBeforeAndFourAfter) {
  SavedPalette saved;
  fade_out(pc, saved);
  ASSERT_EQ(backend.ticks_at_step.size(), 64U);
  EXPECT_EQ(backend.ticks_at_step.front(), 7U);
  // The four ticks are counted from the time the last frame began, not from the last recorded tick
  // count, because a tick may fall during that wait.
  EXPECT_EQ(ticks_since_start(pc), ticks_at(backend.ns_after_step.back()) + 4);
}

TEST_F(FadeTest, FadeInEndsWithItsLastFrame) {
  SavedPalette saved;
  fade_in(pc, saved);
  ASSERT_EQ(backend.steps.size(), 64U);
  EXPECT_EQ(backend.ticks_at_step.front(), 7U);
  // No closing delay: the fade is over when its last frame has begun.
  EXPECT_EQ(backend.now_ns(), backend.ns_after_step.back());
}

TEST_F(FadeTest, FadingTheTextScreenDarkensEveryCellAndBringsItBack) {
  set_screen_mode(pc, ScreenMode::Text80x25);
  set_text_colour(pc, 15, 4);
  print_text(pc, "Chargement des sprites...", true);
  // Taken before the fade as the reference. The fades change only the DAC, so the cells'
  // characters and attributes must still yield this same picture at the end.
  const RgbPicture shown = render_screen(pc);
  SavedPalette saved;
  fade_out(pc, saved);
  const RgbPicture dark = render_screen(pc);
  EXPECT_TRUE(std::all_of(dark.pixels.begin(), dark.pixels.end(), [](std::uint32_t p) { return p == 0; }));
  fade_in(pc, saved);
  EXPECT_EQ(render_screen(pc).pixels, shown.pixels);
}

}  // namespace
}  // namespace kelpo::testing
