// The fall test at the end of every pass, and the fall it makes.
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "hero_rig.h"

namespace kelpo {
namespace {

using testing::Draw;
using testing::HeroRig;

// Runs the fall test on a HeroRig and checks the hero's position, flags, recorded draws and
// waiting keys. test_fall builds a new HeroContext for each call, so what carries over from one
// pass to the next lives in the rig's game. A true result means defeat; falling one cell and
// standing on ground both give false. The draw log keeps growing, so a test that looks at a later
// call alone clears it first.
bool test_fall(HeroRig& rig) {
  HeroContext ctx = hero_context(rig.game);
  return fall_test(ctx);
}

// Row 9 is y = 160 and row 10 is y = 180, one 20-pixel cell lower. The first call makes that fall
// and still returns false; defeat comes from the next call, which neither moves nor draws the
// hero.
TEST(Fall, FromRowNineIntoTheBottomRowThenDefeat) {
  HeroRig rig({}, 40, 160);
  EXPECT_FALSE(test_fall(rig));
  EXPECT_EQ(rig.game.hero.y, 180);
  EXPECT_EQ(rig.game.hero.airborne, 1);
  EXPECT_EQ(rig.game.hero.landing, 1);
  rig.log.clear();
  EXPECT_TRUE(test_fall(rig));
  EXPECT_EQ(rig.game.hero.y, 180);
  EXPECT_EQ(rig.game.hero.row, 10.0F);
  EXPECT_TRUE(rig.log.empty());
}

TEST(Fall, AfterAWholeColumnFallTheHeroLandsWithLandingStillSet) {
  // The 1 in the sixth row is cell 83, in column 3, where x = 40 puts the hero. One fall from y =
  // 60 brings him to 80, directly above it.
  HeroRig rig({"", "", "", "", "", "001"}, 40, 60);
  EXPECT_FALSE(test_fall(rig));
  EXPECT_EQ(rig.game.hero.y, 80);
  EXPECT_EQ(rig.game.hero.airborne, 1);
  rig.log.clear();
  for (int pass = 0; pass < 2; ++pass) {  // redrawn standing on every pass
    EXPECT_FALSE(test_fall(rig));
    EXPECT_EQ(rig.game.hero.y, 80);
    EXPECT_EQ(rig.game.hero.airborne, 0);
    EXPECT_EQ(rig.game.hero.landing, 1);
  }
  const Image* stand = &rig.game.sprites.hero_stand_right;
  testing::expect_draws(rig.log, {{stand, 40, 80, DrawMode::Copy}, {stand, 40, 80, DrawMode::Copy}});
  EXPECT_TRUE(rig.square_is(40, 80, testing::stand_right_colour));
}

struct StraddleCase {
  const char* name;
  const char* row6;  // the cells under columns 3 and 4
  bool falls;
};

// Named by its case in test listings.
void PrintTo(const StraddleCase& c, std::ostream* out) { *out << c.name; }

class StraddlingFallTest : public ::testing::TestWithParam<StraddleCase> {};

TEST_P(StraddlingFallTest, FallsOnlyOverTwoEmptyCellsAndKeepsTheFlags) {
  const StraddleCase& c = GetParam();
  // x = 50 is column 3.5, so cells 83 and 84 both lie under him. Both starting values are tried
  // because a straddled fall must neither set nor clear airborne, while a whole-column fall sets
  // it to 1.
  for (const std::int16_t airborne : {0, 1}) {
    HeroRig rig({"", "", "", "", "", c.row6}, 50, 80);
    rig.game.hero.airborne = airborne;
    rig.game.hero.landing = 0;
    EXPECT_FALSE(test_fall(rig));
    EXPECT_EQ(rig.game.hero.y, c.falls ? 100 : 80);
    EXPECT_EQ(rig.game.hero.airborne, airborne);
    EXPECT_EQ(rig.game.hero.landing, 0);
    EXPECT_EQ(rig.log.empty(), !c.falls);  // standing straddled, nothing is redrawn
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, StraddlingFallTest,
                         ::testing::Values(StraddleCase{"BothEmpty", "0000", true},
                                           StraddleCase{"RightSolid", "0003", false},
                                           StraddleCase{"LeftSolid", "0030", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FacingCase {
  const char* name;
  std::int16_t facing;
  bool flushes;
};

// Named by its case in test listings.
void PrintTo(const FacingCase& c, std::ostream* out) { *out << c.name; }

class FallByFacingTest : public ::testing::TestWithParam<FacingCase> {};

TEST_P(FallByFacingTest, PicksImageAndFlushesOnlyFacingLeft) {
  const FacingCase& c = GetParam();
  // The right key arrives at tick 1.5, in the middle of the fall, and joins the left key typed
  // beforehand, so two keys wait at the end unless the fall flushes them.
  HeroRig rig({"", "", "", "", "", "001"}, 40, 40, {testing::key_at_tick(1.5, key_right)});
  rig.game.hero.facing = c.facing;
  rig.type({key_left});
  EXPECT_FALSE(test_fall(rig));
  EXPECT_EQ(rig.game.hero.y, 60);
  EXPECT_EQ(rig.ticks(), 4U);  // a tick for each of the four sub-steps
  const bool left = c.facing == 2;
  const Image* air = left ? &rig.game.sprites.hero_air_left : &rig.game.sprites.hero_air_right;
  const auto C = DrawMode::Copy;
  const auto X = DrawMode::Xor;
  // Each Xor repeats the image and place of the Copy before it and so erases it; only the last
  // Copy, at y = 60, stays on the screen.
  testing::expect_draws(rig.log, {{air, 40, 40, C}, {air, 40, 40, X}, {air, 40, 41, C}, {air, 40, 41, X},
                                  {air, 40, 46, C}, {air, 40, 46, X}, {air, 40, 51, C}, {air, 40, 51, X},
                                  {air, 40, 56, C}, {air, 40, 56, X}, {air, 40, 60, C}});
  EXPECT_EQ(rig.keys_left().size(), c.flushes ? 0U : 2U);

  rig.log.clear();
  EXPECT_FALSE(test_fall(rig));  // one more cell, then ground
  EXPECT_FALSE(test_fall(rig));
  const Image* stand = left ? &rig.game.sprites.hero_stand_left : &rig.game.sprites.hero_stand_right;
  // Calling back() on an empty log is undefined, so the test has to stop here if nothing was
  // drawn.
  ASSERT_FALSE(rig.log.empty());
  EXPECT_EQ(rig.log.back().image, stand);
  EXPECT_EQ(rig.log.back().y, 80);
}

INSTANTIATE_TEST_SUITE_P(Facings, FallByFacingTest,
                         ::testing::Values(FacingCase{"NotYetMoved", 0, false}, FacingCase{"Right", 1, false},
                                           FacingCase{"Left", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo
