// Walking steps: key read, frames, pauses and the keys they leave.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "hero_rig.h"

namespace kelpo {
namespace {

using testing::Draw;
using testing::HeroRig;

// A floor under row 5 and a wall on each side of column 3 in row 5.
const std::initializer_list<std::string_view> walled = {"", "", "", "", "0102", "1111111111111111"};
const std::initializer_list<std::string_view> open_floor = {"", "", "", "", "", "1111111111111111"};

// The game loop's preparation: facing, and the step's length from landing.
void prepare(HeroState& hero, bool left) {
  hero.facing = left ? 2 : 1;
  hero.move_x = static_cast<std::int16_t>(left ? -10 : 10);
  if (hero.landing == 1) {
    hero.move_x = static_cast<std::int16_t>(hero.move_x * 2);
    hero.landing = 0;
  }
}

void step(HeroRig& rig, bool left) {
  HeroContext ctx = hero_context(rig.game);
  if (left) {
    probe_left(rig.game.hero, rig.game.stage.map);
    walk_left(ctx);
  } else {
    probe_right(rig.game.hero, rig.game.stage.map);
    walk_right(ctx);
  }
}

class BlockedStepTest : public ::testing::TestWithParam<bool> {};

TEST_P(BlockedStepTest, TurnsTheHeroAndTakesTheFreshKeyWithoutDrawing) {
  const bool left = GetParam();
  HeroRig rig(walled, 40, 80);
  rig.game.hero.landing = 1;
  prepare(rig.game.hero, left);
  rig.type({key_up, key_right});
  step(rig, left);
  EXPECT_EQ(rig.game.hero.facing, left ? 2 : 1);
  EXPECT_EQ(rig.game.hero.x, 40);
  EXPECT_EQ(rig.game.hero.move_x, 0);
  EXPECT_EQ(rig.game.hero.landing, 0);  // used up by the blocked step all the same
  EXPECT_EQ(rig.game.current_key, up_key_string);
  EXPECT_TRUE(rig.log.empty());
  EXPECT_EQ(rig.keys_left(), std::vector<Key>{key_right});  // no flush either
}

INSTANTIATE_TEST_SUITE_P(Directions, BlockedStepTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Left" : "Right"; });

struct StepCase {
  const char* name;
  bool left;
  bool airborne;
  bool landing;  // set by a fall: a 20-pixel step
  int from, to;
  std::vector<int> sub_steps;
  int erase_tick, arrive_tick, end_tick;
  bool keeps_keys;  // keys typed during the step are still waiting afterwards
};

// Named by its case in test listings.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class StepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTest, DrawsItsFramesWithItsPauses) {
  const StepCase& c = GetParam();
  // A key typed while the step is shown.
  HeroRig rig(open_floor, c.from, 80, {testing::key_at_tick(1.5, Key{'a', 0})});
  ASSERT_EQ(rig.ticks(), 0U);
  const SpriteSet& s = rig.game.sprites;
  const Image* stand = c.left ? &s.hero_stand_left : &s.hero_stand_right;
  const Image* walk = c.left ? &s.hero_walk_left : &s.hero_walk_right;
  const Image* air = c.left ? &s.hero_air_left : &s.hero_air_right;
  const Image* still = c.airborne ? air : stand;
  const Image* moving = c.airborne ? air : walk;
  put_image(rig.pc, c.from, 80, *still, DrawMode::Copy);
  rig.log.clear();
  rig.game.hero.airborne = c.airborne ? 1 : 0;
  rig.game.hero.landing = c.landing ? 1 : 0;
  prepare(rig.game.hero, c.left);
  rig.type({key_up});
  step(rig, c.left);

  std::vector<Draw> expected{{still, c.from, 80, DrawMode::Copy}, {still, c.from, 80, DrawMode::Xor}};
  for (const int k : c.sub_steps) {
    expected.push_back({moving, k, 80, DrawMode::Copy});
    expected.push_back({moving, k, 80, DrawMode::Xor});
  }
  expected.push_back({still, c.to, 80, DrawMode::Copy});
  expected.push_back({still, c.to, 80, DrawMode::Copy});
  testing::expect_draws(rig.log, expected);
  ASSERT_EQ(rig.log.size(), expected.size());
  EXPECT_EQ(rig.log.front().tick, static_cast<std::uint64_t>(c.erase_tick));
  for (std::size_t i = 2; i + 2 < rig.log.size(); i += 2) {
    EXPECT_EQ(rig.log[i + 1].tick, rig.log[i].tick + 1) << "sub-step shown for one tick, draw " << i;
  }
  EXPECT_EQ(rig.log.back().tick, static_cast<std::uint64_t>(c.arrive_tick));
  EXPECT_EQ(rig.ticks(), static_cast<std::uint64_t>(c.end_tick));

  EXPECT_EQ(rig.game.hero.x, c.to);
  EXPECT_EQ(rig.game.hero.move_x, 0);
  EXPECT_EQ(rig.game.current_key, up_key_string);
  EXPECT_EQ(rig.keys_left().size(), c.keeps_keys ? 1U : 0U);
  const std::uint8_t colour = rig.pixel(c.to, 80);
  EXPECT_TRUE(rig.square_is(c.to, 80, colour));
  EXPECT_EQ(colour, still->pixel(0, 0));
  const int vacated = c.left ? c.to + 20 : c.from;  // left behind and erased
  EXPECT_EQ(rig.pixel(vacated, 80), 0);
  EXPECT_EQ(rig.pixel(vacated + std::abs(c.to - c.from) - 1, 99), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepTest,
    ::testing::Values(StepCase{"RightOnTheGround", false, false, false, 40, 50, {41, 46}, 1, 3, 3, false},
                      StepCase{"RightInTheAir", false, true, false, 40, 50, {41, 46}, 1, 3, 4, false},
                      StepCase{"LeftOnTheGround", true, false, false, 60, 50, {59, 54}, 0, 2, 3, false},
                      StepCase{"LeftInTheAir", true, true, false, 60, 50, {59, 54}, 1, 3, 3, true},
                      StepCase{"RightAfterAFall", false, false, true, 40, 60, {41, 46, 51, 56}, 1, 5, 5, false},
                      StepCase{"LeftAfterAFallInTheAir", true, true, true, 60, 40, {59, 54, 49, 44}, 1, 5, 5, true},
                      // A stage started half a cell from an edge with landing still set:
                      // the step stops at the edge.
                      StepCase{"RightStopsAtTheEdge", false, false, true, 290, 300, {291, 296}, 1, 3, 3, false},
                      StepCase{"LeftStopsAtTheEdge", true, false, true, 10, 0, {9, 4}, 0, 2, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Walk, AStepFromStraddlingIsNeverBlocked) {
  HeroRig rig({"", "", "", "", "0000200", "1111111111111111"}, 70, 80);
  prepare(rig.game.hero, false);
  step(rig, false);
  EXPECT_EQ(rig.game.hero.x, 80);
}

TEST(Walk, ASecondRightKeyIsReadAndTheRestFlushed) {
  HeroRig rig(open_floor, 40, 80);
  prepare(rig.game.hero, false);
  rig.type({key_right, key_up, key_left});
  step(rig, false);
  EXPECT_EQ(rig.game.current_key, right_key_string);  // dropped by the rest of the pass
  EXPECT_TRUE(rig.keys_left().empty());
  EXPECT_EQ(rig.game.hero.x, 50);
}

}  // namespace
}  // namespace kelpo
