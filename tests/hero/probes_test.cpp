// Which cells each probe reads, found by making one cell solid at a time.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

#include "hero/hero.h"

namespace kelpo {
namespace {

// Finds out which map cells each probe depends on by running it against maps with a single solid
// cell. stops hides the differences between the probes: the sideways and upward ones answer by
// setting the hero's move to zero, while probe_below returns its result. The table lists the cells
// expected at each position, and the remaining tests cover tile codes, the hero's located row and
// column, and positions off the grid.
enum class Probe { Right, Left, Above, Below };

// Whether the probe stops the move (for probe_below: finds ground).
bool stops(Probe probe, HeroState hero, const StageMap& map) {
  // The hero is a copy, so the changes a probe makes do not carry over into the next call. Each
  // move starts nonzero, since otherwise a zero afterwards would prove nothing.
  switch (probe) {
    case Probe::Right:
      hero.move_x = 10;
      probe_right(hero, map);
      return hero.move_x == 0;
    case Probe::Left:
      hero.move_x = -10;
      probe_left(hero, map);
      return hero.move_x == 0;
    case Probe::Above:
      hero.move_y = -20;
      probe_above(hero, map);
      return hero.move_y == 0;
    case Probe::Below:
      // probe_below takes a hero whose row and column are already set, so he is located first.
      locate_hero(hero);
      return probe_below(hero, map).solid;
  }
  return false;
}

struct ProbeCase {
  const char* name;
  int x, y;
  Probe probe;
  bool edge;               // stops whatever the map holds
  std::vector<int> cells;  // otherwise: the cells that stop it
};

// Named by its case in test listings.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, ReadsExactlyItsCells) {
  const ProbeCase& c = GetParam();
  HeroState hero;
  hero.x = static_cast<std::int16_t>(c.x);
  hero.y = static_cast<std::int16_t>(c.y);
  // On an empty map only an edge can stop the move. At an edge the sweep below is skipped, because
  // there the probe would stop for every cell.
  ASSERT_EQ(stops(c.probe, hero, StageMap{}), c.edge);
  if (c.edge) return;
  std::vector<int> found;
  // Cell numbers start at 1, and each round uses a new map so that exactly one cell is solid. The
  // found numbers come out in ascending order, so the table must list them that way too.
  for (int n = 1; n <= stage_cells; ++n) {
    StageMap map;
    map[n] = 5;
    if (stops(c.probe, hero, map)) found.push_back(n);
  }
  EXPECT_EQ(found, c.cells);
}

// The hero's own cell is 16 * (y / 20) + x / 20 + 1. At (40, 80) that is 67, which gives 68 to the
// right, 66 to the left, 51 above and 83 below. At x = 50 he also covers column 4, which adds 52
// and 84.
INSTANTIATE_TEST_SUITE_P(
    Positions, ProbeTest,
    ::testing::Values(ProbeCase{"RightOnAWholeColumn", 40, 80, Probe::Right, false, {68}},
                      ProbeCase{"LeftOnAWholeColumn", 40, 80, Probe::Left, false, {66}},
                      ProbeCase{"AboveOnAWholeColumn", 40, 80, Probe::Above, false, {51}},
                      ProbeCase{"BelowOnAWholeColumn", 40, 80, Probe::Below, false, {83}},
                      ProbeCase{"RightStraddling", 50, 80, Probe::Right, false, {}},
                      ProbeCase{"LeftStraddling", 50, 80, Probe::Left, false, {}},
                      ProbeCase{"AboveStraddling", 50, 80, Probe::Above, false, {51, 52}},
                      ProbeCase{"BelowStraddling", 50, 80, Probe::Below, false, {83, 84}},
                      ProbeCase{"LeftAtTheLeftEdge", 0, 80, Probe::Left, true, {}},
                      ProbeCase{"LeftHalfACellFromTheEdge", 10, 80, Probe::Left, false, {}},
                      ProbeCase{"RightAtTheRightEdge", 300, 80, Probe::Right, true, {}},
                      ProbeCase{"RightHalfACellFromTheEdge", 290, 80, Probe::Right, false, {}},
                      ProbeCase{"AboveInTheTopRow", 40, 0, Probe::Above, true, {}},
                      ProbeCase{"RightInTheTopRow", 0, 0, Probe::Right, false, {2}},
                      ProbeCase{"LeftAtTheRightEdge", 300, 160, Probe::Left, false, {143}},
                      ProbeCase{"BelowInTheLastCorner", 300, 160, Probe::Below, false, {160}},
                      ProbeCase{"AboveStraddlingAtTheRight", 290, 20, Probe::Above, false, {15, 16}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Probes, EveryTileCodeStopsAlikeAndZeroNever) {
  HeroState hero;
  hero.x = 40;
  hero.y = 80;
  for (TileCode code = 0; code <= 9; ++code) {
    StageMap map;
    // These are the four neighbours of cell 67, where the hero stands, so one map serves all four
    // probes.
    for (const int n : {68, 66, 51, 83}) map[n] = code;
    for (const Probe p : {Probe::Right, Probe::Left, Probe::Above, Probe::Below}) {
      EXPECT_EQ(stops(p, hero, map), code != 0) << "code " << code;
    }
  }
}

TEST(Probes, LocateTheHeroAndTellWholeColumns) {
  HeroState hero;
  hero.x = 50;
  hero.y = 80;
  hero.move_x = 10;
  // Called for the row and column it stores: 50 / 20 + 1 = 3.5 and 80 / 20 + 1 = 5.
  probe_right(hero, StageMap{});
  EXPECT_EQ(hero.column, 3.5F);
  EXPECT_EQ(hero.row, 5.0F);
  EXPECT_FALSE(probe_below(hero, StageMap{}).whole_column);
  hero.x = 60;
  // Changing x leaves the stored column at 3.5; locating him again makes it 60 / 20 + 1 = 4, a
  // whole column.
  locate_hero(hero);
  EXPECT_TRUE(probe_below(hero, StageMap{}).whole_column);
}

// Only a start off the grid gives cell numbers outside the map: they read
// as solid instead of outside the map.
TEST(Probes, CellsOutsideTheMapReadAsSolid) {
  // With row 9.5 and column 11, the cell below works out as 16 * 9.5 + 11 = 163. With row 1.5 and
  // column 1, the cell above is 16 * (-0.5) + 1 = -7.
  HeroState hero;
  hero.x = 200;
  hero.y = 170;  // row 9.5: the cell below would be past 160
  locate_hero(hero);
  EXPECT_TRUE(probe_below(hero, StageMap{}).solid);
  hero.y = 10;  // row 1.5: the cell above would be before 1
  hero.x = 0;
  hero.move_y = -20;
  probe_above(hero, StageMap{});
  EXPECT_EQ(hero.move_y, 0);
}

}  // namespace
}  // namespace kelpo
