// The game's own stage file: it reads cleanly, and every stage can be
// finished by its winning passes, played in order as one game.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hero/hero.h"
#include "stage_tools/check.h"
#include "stage_tools/check_ways.h"
#include "stage_tools/curve.h"
#include "stage_tools/play.h"
#include "stage_tools/script.h"
#include "stage_tools/solver.h"
#include "stage_tools/timing.h"

namespace kelpo {
namespace {

const std::filesystem::path assets = KELPO_STAGE_ASSETS;
const std::filesystem::path solutions_file = KELPO_SOLUTIONS;
const std::filesystem::path victory_script = KELPO_VICTORY_SCRIPT;
const std::filesystem::path stage_file = assets / "ind" / "kelpo.stg";

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedStages, ReadAsTheHeaderCountsThemWithStartsOnGround) {
  stage_tools::PlayRig rig;
  stage_tools::open_stage_file(rig, stage_file);
  const std::string header = rig.game.stage.stage_line;
  int count = 0;
  while (stage_tools::next_stage(rig)) {
    ++count;
    const int x = rig.game.hero.x;
    const int y = rig.game.hero.y;
    SCOPED_TRACE("stage " + std::to_string(count));
    EXPECT_TRUE(x >= 0 && x <= 280 && x % 20 == 0) << "start x " << x;
    EXPECT_TRUE(y >= 0 && y <= 160 && y % 20 == 0) << "start y " << y;
    const int cell = 16 * (y / 20) + x / 20 + 1;
    EXPECT_EQ(rig.game.stage.map[cell], 0) << "the hero starts inside a tile";
    EXPECT_NE(rig.game.stage.map[cell + 16], 0) << "the hero does not start on ground";
  }
  EXPECT_GE(count, 20);
  EXPECT_EQ(header, "NSTG " + std::to_string(count));
}

// One line per stage: its passes, as kelpo-stage solve writes them; '#' starts a comment.
std::vector<std::vector<stage_tools::Pass>> read_solutions(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::vector<stage_tools::Pass>> solutions;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<stage_tools::Pass> passes;
    for (std::string token; words >> token;) passes.push_back(stage_tools::parse_pass(token));
    if (!passes.empty()) solutions.push_back(std::move(passes));
  }
  return solutions;
}

TEST(ShippedStages, CheckClean) {
  EXPECT_EQ(stage_tools::check_stage_file(stage_file), std::vector<stage_tools::Problem>{});
}

TEST(ShippedStages, EachIsFinishedByItsWinningPasses) {
  const auto solutions = read_solutions(solutions_file);
  stage_tools::PlayRig rig;
  stage_tools::open_stage_file(rig, stage_file);
  std::size_t number = 0;
  while (stage_tools::next_stage(rig)) {
    ++number;
    SCOPED_TRACE("stage " + std::to_string(number));
    ASSERT_LE(number, solutions.size()) << "no winning passes for this stage";
    for (const auto& pass : solutions[number - 1]) {
      const std::string text = stage_tools::pass_text(pass);
      ASSERT_FALSE(at_finish(rig.game.hero)) << "finished before the pass " << text;
      ASSERT_EQ(stage_tools::play_pass(rig, pass), stage_tools::PassOutcome::Played) << "in the pass " << text;
    }
    EXPECT_EQ(rig.game.hero.x, hero_rightmost_x);
    read_key(rig.pc);  // the pass that changes the stage
  }
  EXPECT_EQ(number, solutions.size());
}

// The stages as a person plays them, in order as one game.
const std::vector<stage_tools::StageCurve>& shipped_curve() {
  static const auto curve = stage_tools::stage_curve(stage_file);
  return curve;
}

TEST(ShippedStages, EachHasAHumanWayWhoseKeysAllLeaveATenthOfASecond) {
  const auto& curve = shipped_curve();
  EXPECT_GE(curve.size(), 20U);
  for (const auto& s : curve) {
    ASSERT_TRUE(s.by_hand) << "stage " << s.number << " has no human way";
    EXPECT_GE(s.way.narrowest_ms, stage_tools::tight_window_ms)
        << "stage " << s.number << ", key " << s.way.narrowest_key.value_or(0) + 1;
  }
}

// A technique is first asked for alone where a miss costs nothing but a
// retry, later over pits, and the last stage, the longest, asks for all.
TEST(ShippedStages, EachTechniqueIsFirstNeededAloneWhereAFallCannotLose) {
  const auto& curve = shipped_curve();
  unsigned known = 0;
  unsigned over_pits = 0;
  for (const auto& s : curve) {
    // A flight is a straddle made in mid-air: the two may come as one.
    unsigned fresh = s.needs & ~known;
    if ((fresh & stage_tools::straddle_flight) != 0) fresh &= ~stage_tools::straddle;
    EXPECT_LE(std::popcount(fresh), 1) << "stage " << s.number << " first needs at once "
                                       << ::testing::PrintToString(stage_tools::technique_names(fresh));
    EXPECT_TRUE(fresh == 0 || s.fatal_places == 0)
        << "stage " << s.number << " first needs "
        << ::testing::PrintToString(stage_tools::technique_names(fresh)) << " over a pit";
    known |= s.needs;
    if (s.fatal_places > 0) over_pits |= s.needs;
  }
  const unsigned taught = stage_tools::hop | stage_tools::steer_rise_2 | stage_tools::steer_rise_3 |
                          stage_tools::several_keys | stage_tools::straddle | stage_tools::straddle_flight;
  EXPECT_EQ(known, taught) << ::testing::PrintToString(stage_tools::technique_names(known));
  EXPECT_EQ(over_pits, taught) << "asked over pits only: "
                               << ::testing::PrintToString(stage_tools::technique_names(over_pits));
  ASSERT_FALSE(curve.empty());
  EXPECT_EQ(curve.back().needs, taught);
  for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
    EXPECT_LT(curve[i].way.way.keys, curve.back().way.way.keys) << "stage " << curve[i].number;
  }
}

// The table of the curve in assets/README.md is the one kelpo-stage curve prints.
TEST(ShippedStages, TheReadmeShowsTheirCurve) {
  const std::string readme = file_bytes(assets / "README.md");
  EXPECT_NE(readme.find(stage_tools::curve_table(shipped_curve())), std::string::npos)
      << "make it again: kelpo-stage curve ind/kelpo.stg\n"
      << stage_tools::curve_table(shipped_curve());
}

// The script the end-to-end run plays is the one the solver writes: every
// stage played by hand, with timed keys.
TEST(ShippedStages, TheVictoryScriptIsTheWaysByHand) {
  stage_tools::PlayRig rig;
  stage_tools::open_stage_file(rig, stage_file);
  std::vector<stage_tools::HumanWay> ways;
  double entry = 0.0;
  while (stage_tools::next_stage(rig)) {
    const auto way = stage_tools::solve_for_both_entries(rig, stage_tools::spot_of(rig.game.hero), {}, entry).way;
    ASSERT_TRUE(way) << "stage " << ways.size() + 1 << " has no human way";
    stage_tools::place(rig.game.hero, way->way.spots.back());
    entry = way->end_ms;
    ways.push_back(*way);
  }
  const std::string script = stage_tools::timed_script(ways, 1);
  std::string kept = file_bytes(victory_script);
  // Its first lines say how it was made.
  while (kept.rfind("#", 0) == 0) kept.erase(0, kept.find('\n') + 1);
  EXPECT_EQ(kept, script);
}

}  // namespace
}  // namespace kelpo
