// Jumps: rises, steering, the sideways moves, and the keys they consume.
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "hero_rig.h"

namespace kelpo {
namespace {

using testing::Draw;
using testing::HeroRig;
using testing::key_at_tick;

// Ground under row 5; the hero stands at (40, 80) unless told otherwise.
const std::initializer_list<std::string_view> open_floor = {"", "", "", "", "", "1111111111111111"};

void run_jump(HeroRig& rig) {
  HeroContext ctx = hero_context(rig.game);
  jump(ctx);
}

void expect_jump_over(const HeroRig& rig) {
  EXPECT_TRUE(rig.game.current_key.empty());
  EXPECT_EQ(rig.game.hero.steering, 0);
  EXPECT_EQ(rig.game.hero.move_y, 0);
}

TEST(Jump, SteeringAfterOneRiseDrawsTheRiseAndTheMove) {
  HeroRig rig(open_floor, 40, 80);
  rig.type({key_right});
  const std::uint64_t reads = rig.pc.keyboard_reads;
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.y, 60);
  EXPECT_EQ(rig.game.hero.x, 60);
  EXPECT_EQ(rig.game.hero.facing, 1);
  expect_jump_over(rig);
  // One read by the rise, the flush, two reads for further steering, the flush.
  EXPECT_EQ(rig.pc.keyboard_reads - reads, 1U + 14U + 2U + 14U);

  const Image* j = &rig.game.sprites.hero_jump_right;
  const auto C = DrawMode::Copy;
  const auto X = DrawMode::Xor;
  testing::expect_draws(rig.log, {{j, 40, 80, C}, {j, 40, 80, X}, {j, 40, 79, C}, {j, 40, 79, X}, {j, 40, 74, C},
                                  {j, 40, 74, X}, {j, 40, 69, C}, {j, 40, 69, X}, {j, 40, 64, C}, {j, 40, 64, X},
                                  {j, 40, 60, C}, {j, 40, 60, X}, {j, 40, 60, C},  // the rise
                                  {j, 40, 60, C}, {j, 40, 60, X}, {j, 41, 60, C}, {j, 41, 60, X}, {j, 46, 60, C},
                                  {j, 46, 60, X}, {j, 50, 60, C}, {j, 51, 60, C}, {j, 51, 60, X}, {j, 56, 60, C},
                                  {j, 56, 60, X}, {j, 60, 60, C}});  // the move right
  EXPECT_TRUE(rig.square_is(60, 60, testing::jump_right_colour));
  EXPECT_EQ(rig.pixel(40, 60), 0);  // erased where he rose and where he moved from
  EXPECT_EQ(rig.pixel(49, 79), 0);
  EXPECT_TRUE(rig.square_is(40, 80, 0));
  EXPECT_EQ(rig.ticks(), 8U);  // four ticks a rise, four a move
}

TEST(Jump, UnderACeilingTheFirstRiseIsBlockedButStillSteers) {
  HeroRig rig({"", "", "", "001", "", "1111111111111111"}, 40, 80);
  rig.type({key_right});
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.y, 80);
  EXPECT_EQ(rig.game.hero.x, 60);
  expect_jump_over(rig);
  ASSERT_FALSE(rig.log.empty());
  EXPECT_EQ(rig.log.front().y, 80);  // no rise drawn
}

TEST(Jump, FromRowThreeTwoRisesReachTheTopRow) {
  HeroRig rig({"", "", "", "1111111111111111"}, 40, 40);
  const std::uint64_t reads = rig.pc.keyboard_reads;
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.y, 0);
  EXPECT_EQ(rig.game.hero.x, 40);
  EXPECT_EQ(rig.game.hero.rise_count, 4);
  EXPECT_EQ(rig.pc.keyboard_reads - reads, 3U + 14U);  // the third rise still reads a key
  EXPECT_EQ(rig.log.size(), 2U * 13U);
  EXPECT_TRUE(rig.square_is(40, 0, testing::jump_right_colour));
  expect_jump_over(rig);
}

TEST(Jump, AKeyReadByTheSecondRiseSteersLeft) {
  HeroRig rig(open_floor, 40, 80);
  rig.game.hero.facing = 1;
  rig.type({Key{'a', 0}, key_left});
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.y, 40);
  EXPECT_EQ(rig.game.hero.x, 20);
  EXPECT_EQ(rig.game.hero.facing, 2);
  EXPECT_EQ(rig.game.hero.rise_count, 2);
  EXPECT_TRUE(rig.square_is(20, 40, testing::jump_left_colour));
  expect_jump_over(rig);
}

TEST(Jump, EscReadDuringTheRisesIsDropped) {
  HeroRig rig(open_floor, 40, 80);
  rig.type({key_escape});
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.y, 20);
  EXPECT_EQ(rig.game.hero.x, 40);
  expect_jump_over(rig);
}

struct EdgeCase {
  const char* name;
  int from;
  Key steer;
  int to;
};

// Named by its case in test listings.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class JumpAtTheEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(JumpAtTheEdgeTest, HalfACellFromTheEdgeTheSecondHalfIsBlocked) {
  const EdgeCase& c = GetParam();
  // A further steering key comes during the move; at the edge it does nothing.
  HeroRig rig(open_floor, c.from, 80, {key_at_tick(5.5, c.steer)});
  rig.type({c.steer});
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.x, c.to);
  EXPECT_EQ(rig.game.hero.y, 60);
  expect_jump_over(rig);
  EXPECT_TRUE(rig.keys_left().empty());
  ASSERT_GE(rig.log.size(), 2U);
  EXPECT_EQ(rig.log[rig.log.size() - 1].x, c.to);  // drawn there after each half
  EXPECT_EQ(rig.log[rig.log.size() - 2].x, c.to);
}

INSTANTIATE_TEST_SUITE_P(Edges, JumpAtTheEdgeTest,
                         ::testing::Values(EdgeCase{"Right", 290, key_right, 300}, EdgeCase{"Left", 10, key_left, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Jump, TwoKeysTypedDuringTheFirstMoveCarryHimSixtyPixels) {
  // The rise ends at tick 4; the first move sideways is shown from 4 to 8.
  HeroRig rig(open_floor, 40, 80, {key_at_tick(5.5, key_right), key_at_tick(5.5, key_right)});
  rig.type({key_right, key_left});  // the left key waits when the rises end: flushed
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.x, 100);
  EXPECT_EQ(rig.game.hero.y, 60);
  EXPECT_EQ(rig.game.hero.facing, 1);
  EXPECT_TRUE(rig.keys_left().empty());
  expect_jump_over(rig);
}

TEST(Jump, AFurtherKeyCanTurnTheMoveBack) {
  HeroRig rig(open_floor, 40, 80, {key_at_tick(5.5, key_left)});
  rig.type({key_right});
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.x, 40);
  EXPECT_EQ(rig.game.hero.facing, 2);
}

TEST(Jump, AWallStopsTheMoveAtTheWholeColumnBeforeIt) {
  // From straddling, the first half is not probed; the wall then blocks the second.
  HeroRig rig({"", "", "", "00001", "", "1111111111111111"}, 50, 80);
  rig.type({key_right});
  run_jump(rig);
  EXPECT_EQ(rig.game.hero.x, 60);
  EXPECT_EQ(rig.game.hero.y, 60);
}

}  // namespace
}  // namespace kelpo
