// One game: the order of the tests in a pass, stage changes, defeats, Esc.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_fixture.h"

namespace kelpo::testing {
namespace {

// A row is 16 cells of 20 pixels, '0' open and '1' solid, and a stage has ten rows. So x=120 is
// the cell at index 6, and y=180 is the bottom row.
constexpr const char* sky = "0000000000000000";
constexpr const char* ground = "1111111111111111";

// Hero standing in row 8 on a full row of ground.
fixtures::Lines flat_stage(int n, int x) { return fixtures::stage(n, x, 140, {sky, sky, sky, sky, sky, sky, sky, sky, ground, sky}); }

// Each test plays through start_game with keys fixed per pass, then compares the trace, whose hero
// lines give the position and flags the passes left behind.
struct GameLoop : ::testing::Test {
  // Keys count passes over the whole run, not per stage: the pass that finishes a stage uses up a
  // character too.
  void play(const std::vector<fixtures::Lines>& stages, const std::string& pass_keys) {
    rig.data.stages(fixtures::stage_file(stages));
    rig.as_after_menu();
    rig.bot.pass_keys = keys_per_pass(pass_keys);
    // The bot compares trace lines only with the front of its answers. A test that expects a
    // defeat must therefore queue that answer before calling play, or this one would block it.
    rig.bot.answers.push_back({"victory", key_enter});
    // True when the bot gave up waiting and its ProgramEnd cut the game short; false when
    // start_game returned by itself, after Esc or the victory.
    ended = rig.ends_in([&] { start_game(rig.game); });
  }
  // Matches a whole event, without its tick; a prefix is not enough.
  bool has_event(const std::string& event) const {
    const auto events = rig.bot.events();
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  GameRig rig;
  bool ended = false;
};

TEST_F(GameLoop, FinishesAtTheTopOfThePassAfterReachingTheEdgeAndDropsItsKey) {
  // Passes 1 and 2 walk 280 to 290 to 300. Pass 3 finds the hero at the edge and changes stage,
  // which uses up the third R; pass 4 is the first of stage 2.
  play({flat_stage(1, 280), flat_stage(2, 0)}, "RRR.");
  EXPECT_TRUE(ended) << "still playing stage 2";
  EXPECT_EQ(rig.bot.events(), (std::vector<std::string>{
                                  "stage n=1 x=280 y=140",
                                  "hero x=290 y=140 facing=1 airborne=0 landing=0",
                                  "hero x=300 y=140 facing=1 airborne=0 landing=0",
                                  "stage n=2 x=0 y=140",
                                  "hero x=0 y=140 facing=1 airborne=0 landing=0",
                              }));
  // The third right key went with the stage change: stage 2's hero never walked.
  EXPECT_EQ(rig.game.hero.x, 0);
  EXPECT_EQ(rig.game.stage_number, 2);
  // The bot stopped the run in mid-stage, so the stage file is still open under its number.
  EXPECT_EQ(rig.pc.files.open.at(stage_file_number).name, "ind\\kelpo.stg");
}

TEST_F(GameLoop, ChangesStageWithoutAFade) {
  play({flat_stage(1, 280), flat_stage(2, 0)}, "RR");
  std::istringstream lines(rig.bot.trace_text());
  std::string line;
  std::uint64_t reached = 0;
  std::uint64_t next = 0;
  while (std::getline(lines, line)) {
    // A trace line starts with its tick, and stoull stops at the space after it.
    const std::uint64_t tick = std::stoull(line);
    if (line.find("hero x=300") != std::string::npos) reached = tick;
    if (line.find("stage n=2") != std::string::npos) next = tick;
  }
  ASSERT_GT(next, 0U);
  EXPECT_LT(next - reached, 7U) << "a fade would take more than its opening 7 ticks";
  // The rig sets every colour to 40,40,40 before the menu's fade-out, so finding that value again
  // shows the palette is fully back in stage 2.
  EXPECT_EQ(rig.pc.dac[1], (Rgb{40, 40, 40}));
}

TEST_F(GameLoop, AFallIntoTheBottomRowAtTheRightEdgeFinishesTheStage) {
  // The only gap is the last cell of the bottom row. At x=290 the hero still has ground under him;
  // at x=300 he is wholly over the gap and drops from 160 to 180 in the same pass. Elsewhere y=180
  // means defeat, but here the edge wins.
  const fixtures::Lines edge = fixtures::stage(1, 280, 160, {sky, sky, sky, sky, sky, sky, sky, sky, sky, "1111111111111110"});
  play({edge, flat_stage(2, 0)}, "RR");
  const auto events = rig.bot.events();
  ASSERT_GE(events.size(), 4U);
  EXPECT_EQ(events[2], "hero x=300 y=180 facing=1 airborne=1 landing=1");
  EXPECT_EQ(events[3], "stage n=2 x=0 y=140");
  EXPECT_FALSE(has_event("defeat"));
}

TEST_F(GameLoop, FirstPassOfAStageNeverFinishesItEvenAtTheEdge) {
  // Both stages start at the edge, yet each gets one full pass with its hero line before the next
  // pass finishes it.
  play({flat_stage(1, 300), flat_stage(2, 300)}, "");
  EXPECT_FALSE(ended) << "the game came to its victory";
  EXPECT_EQ(rig.bot.events(), (std::vector<std::string>{
                                  "stage n=1 x=300 y=140",
                                  "hero x=300 y=140 facing=0 airborne=0 landing=0",
                                  "stage n=2 x=300 y=140",
                                  "hero x=300 y=140 facing=0 airborne=0 landing=0",
                                  "victory",
                                  "game-over reason=victory",
                              }));
  EXPECT_TRUE(rig.pc.files.open.empty()) << "the victory closes the stage file";
}

TEST_F(GameLoop, AStageFileWithoutStagesGoesStraightToTheVictory) {
  // The rig's own stage file already declares no stages. play would overwrite it, so its steps are
  // done by hand.
  rig.as_after_menu();
  rig.bot.answers.push_back({"victory", key_enter});
  ASSERT_FALSE(rig.ends_in([&] { start_game(rig.game); }));
  EXPECT_EQ(rig.bot.events(), (std::vector<std::string>{"victory", "game-over reason=victory"}));
  EXPECT_TRUE(rig.pc.files.open.empty());
}

struct EdgeCase {
  const char* name;
  int start_x;
  const char* key;
};

// Named by its case in test listings.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class EdgeTest : public GameLoop, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTest, NoMoveStartsPastTheEdge) {
  // The key goes in on the first pass, which cannot finish a stage, so at x=300 it still reaches
  // the move tests.
  play({flat_stage(1, GetParam().start_x)}, GetParam().key);
  const SpriteSet& s = rig.game.sprites;
  // With none of the walk, jump or air images drawn, the move was never begun, not merely undone.
  for (const Image* image : {&s.hero_walk_right, &s.hero_walk_left, &s.hero_jump_right, &s.hero_jump_left,
                             &s.hero_air_right, &s.hero_air_left}) {
    EXPECT_TRUE(rig.draws_of(*image).empty());
  }
  const auto events = rig.bot.events();
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[1], "hero x=" + std::to_string(GetParam().start_x) + " y=140 facing=0 airborne=0 landing=0")
      << "not even turned";
}

INSTANTIATE_TEST_SUITE_P(Edges, EdgeTest,
                         ::testing::Values(EdgeCase{"right_at_300", 300, "R"}, EdgeCase{"jump_at_300", 300, "U"},
                                           EdgeCase{"left_at_0", 0, "L"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameLoop, NoJumpStartsWhileAirborne) {
  rig.game.hero.airborne = 1;  // carried over from before this game
  // The second jump rises three times 20 pixels, from 140 to 80, then falls 20 to 100.
  play({flat_stage(1, 100)}, "UU");
  const auto events = rig.bot.events();
  ASSERT_GE(events.size(), 3U);
  EXPECT_EQ(events[1], "hero x=100 y=140 facing=0 airborne=0 landing=0") << "first up ignored, then ground found";
  EXPECT_EQ(events[2], "hero x=100 y=100 facing=0 airborne=1 landing=1") << "three rises, one fall";
}

struct PassCase {
  const char* name;
  const char* keys;
  // The hero line of the first pass, in full; facing is 0 at the start, 1 after a step right and 2
  // after a step left.
  const char* first_hero_line;
  bool esc_ends_game;
};

// Named by its case in test listings.
void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class PassOrderTest : public GameLoop, public ::testing::WithParamInterface<PassCase> {};

// The bot types a whole "(...)" group during the read at the top of the pass, so the later tests
// of that pass find the remaining keys waiting. In "(RL)" the hero goes 100 to 110 and back to
// 100, ending with facing=2.
TEST_P(PassOrderTest, EachTestSeesTheKeyOfItsMoment) {
  play({flat_stage(1, 100)}, GetParam().keys);
  const auto events = rig.bot.events();
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[1], GetParam().first_hero_line);
  EXPECT_EQ(has_event("game-over reason=esc"), GetParam().esc_ends_game);
  // Esc closes the stage file; otherwise the bot's giving up leaves it open.
  EXPECT_EQ(rig.pc.files.open.count(stage_file_number), GetParam().esc_ends_game ? 0U : 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PassOrderTest,
    ::testing::Values(
        PassCase{"right_then_left_in_one_pass", "(RL)", "hero x=100 y=140 facing=2 airborne=0 landing=0", false},
        PassCase{"right_then_jump_in_one_pass", "(RU)", "hero x=110 y=100 facing=1 airborne=0 landing=0", false},
        PassCase{"left_hands_its_key_to_the_jump", "(LU)", "hero x=90 y=100 facing=2 airborne=0 landing=0", false},
        PassCase{"esc_at_the_top_of_a_pass", "E", "hero x=100 y=140 facing=0 airborne=0 landing=0", true},
        PassCase{"esc_read_by_the_walk", "(RE)", "hero x=110 y=140 facing=1 airborne=0 landing=0", true},
        PassCase{"esc_after_a_second_right_is_flushed", "(RRE)", "hero x=110 y=140 facing=1 airborne=0 landing=0",
                 false},
        PassCase{"esc_during_a_jump_is_dropped", "(UE)", "hero x=100 y=100 facing=0 airborne=1 landing=1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameLoop, EscInAPassThatEndsInTheBottomRowIsNotActedOn) {
  rig.bot.answers.push_back({"defeat", key_enter});
  // The hero starts at y=180, already in the bottom row, so the defeat comes before any hero line
  // or the Esc test.
  play({fixtures::stage(1, 100, 180, {sky, sky, sky, sky, sky, sky, sky, sky, sky, ground})}, "E");
  const auto events = rig.bot.events();
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[0], "stage n=1 x=100 y=180");
  EXPECT_EQ(events[1], "defeat");
  EXPECT_FALSE(has_event("game-over reason=esc"));
}

TEST_F(GameLoop, DefeatRestartsTheSameStageAndKeepsTheHerosFlags) {
  const char* pit = "1111110111111111";  // column 7 open down to the bottom row
  rig.bot.answers.push_back({"defeat", key_enter});
  // Pass 2 reaches x=120, over the pit, and falls to 160; pass 3 falls to 180; pass 4 finds the
  // bottom row and is the defeat. The last R is thus the first key after the restart.
  play({fixtures::stage(1, 100, 140, {sky, sky, sky, sky, sky, sky, sky, sky, pit, pit}), flat_stage(2, 0)}, "RR..R");
  const auto events = rig.bot.events();
  const std::vector<std::string> expected{
      "stage n=1 x=100 y=140",
      "hero x=110 y=140 facing=1 airborne=0 landing=0",
      "hero x=120 y=160 facing=1 airborne=1 landing=1",
      "hero x=120 y=180 facing=1 airborne=1 landing=1",
      "defeat",
      // Back at the start with landing still 1: the first step is 20 pixels, into the pit again.
      "hero x=120 y=160 facing=1 airborne=1 landing=1",
  };
  ASSERT_GE(events.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 6), expected);
  // A restart reuses the stage in memory; reading it again, or going on to stage 2, would add a
  // second "stage" line.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("stage", 0) == 0; }),
            1)
      << "no stage is read again";
  EXPECT_EQ(rig.game.stage_number, 1);
}

// Back at the start, the hero falls where he fell before: the same line as
// the last one before the defeat, written again on the first pass after it.
TEST_F(GameLoop, TheFirstPassAfterADefeatReportsTheHeroThoughHisLineIsTheLastOneWritten) {
  const char* hole = "1111101111111111";  // column 6 open in the bottom row only
  rig.bot.answers.push_back({"defeat", key_enter});
  // One answer serves one defeat, so the second needs its own.
  rig.bot.answers.push_back({"defeat", key_escape});
  play({fixtures::stage(1, 100, 160, {sky, sky, sky, sky, sky, sky, sky, sky, sky, hole}), flat_stage(2, 0)}, "");
  const auto events = rig.bot.events();
  const std::vector<std::string> expected{
      "stage n=1 x=100 y=160", "hero x=100 y=180 facing=0 airborne=1 landing=1", "defeat",
      "hero x=100 y=180 facing=0 airborne=1 landing=1", "defeat",
  };
  ASSERT_GE(events.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5), expected);
}

TEST_F(GameLoop, ASecondGameStartsAgainAtTheFirstStage) {
  // The third pass changes stage and the fourth, in stage 2, reads Esc, so a second game that kept
  // the stage number would show.
  play({flat_stage(1, 280), flat_stage(2, 0)}, "RR.E");
  ASSERT_FALSE(ended);
  EXPECT_TRUE(rig.pc.files.open.empty()) << "Esc closes the stage file";
  // With no function set the bot types nothing at the top of a pass, and the second game runs
  // until the bot gives up.
  rig.bot.pass_keys = {};
  ASSERT_TRUE(rig.ends_in([&] { start_game(rig.game); }));
  const auto events = rig.bot.events();
  const auto over = std::find(events.begin(), events.end(), "game-over reason=esc");
  ASSERT_NE(over, events.end());
  ASSERT_NE(over + 1, events.end());
  EXPECT_EQ(*(over + 1), "stage n=1 x=280 y=140");
  EXPECT_EQ(rig.pc.files.open.at(stage_file_number).name, "ind\\kelpo.stg");
}

TEST_F(GameLoop, StageFileMissingStopsTheGame) {
  // The whole folder goes, not just the file, hence an error about the path. play is not used
  // because writing its stages would create the folder again.
  std::filesystem::remove_all(rig.data.path / "ind");
  rig.as_after_menu();
  try {
    start_game(rig.game);
    FAIL() << "no error";
  } catch (const GameError& error) {
    EXPECT_EQ(error.message, "Path not found");
  }
}

}  // namespace
}  // namespace kelpo::testing
