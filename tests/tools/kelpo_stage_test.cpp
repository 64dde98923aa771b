// kelpo-stage: the checker's findings on damaged stage files, and the
// solver's ways, played back by the real program.
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "stage_tools/check.h"
#include "stage_tools/check_ways.h"
#include "stage_tools/rate.h"
#include "stage_tools/script.h"
#include "stage_tools/timing.h"
#include "stage_text.h"
#include "tool_test_support.h"

namespace kelpo::stage_tools {
namespace {

namespace fs = std::filesystem;
using art::testing::run_command;
using art::testing::ScratchDir;
using art::testing::read_text;

const std::string tool = KELPO_STAGE_PATH;
const std::string game = KELPO_PATH;
const fs::path run_dir = KELPO_RUN_DIR_PATH;
const fs::path shipped = fs::path(KELPO_ASSETS_DIR) / "ind" / "kelpo.stg";

// The trace of the game played headless by a script, with more options
// before it ("--stage 11 "); the game must end with status 0.
std::string trace_of_play(const fs::path& dir, const fs::path& script, const std::string& options = "") {
  const fs::path trace = dir / "trace.txt";
  EXPECT_EQ(run_command(game + " --headless " + options + "--data '" + run_dir.string() + "' --script '" +
                            script.string() + "' --trace '" + trace.string() + "'",
                        dir)
                .status,
            0);
  return read_text(trace);
}

using fixtures::joined;
using fixtures::Lines;

// Two flat stages, each walked through. Lines 1-3: a title, the header, a
// blank line; 4-16 stage 1 (its "[ STG" line, KELPOX, KELPOY, nine empty
// rows 7-15, the ground 16); 17 blank; 18-30 stage 2 (rows 21-29, ground
// 30); 31 "The end".
Lines good_file() { return fixtures::kept_lines("two_stages.stg"); }

std::string with_line(int number, const std::string& text) { return joined(fixtures::with_line(good_file(), number, text)); }
std::string inserted(int before, const std::string& text) { return joined(fixtures::inserted(good_file(), before, text)); }
std::string first_lines(int count) { return joined(fixtures::first_lines(good_file(), count)); }
std::string without_line(int number) { return joined(fixtures::without_line(good_file(), number)); }

std::string wall_in_stage_2() {
  Lines lines = good_file();
  for (int line = 21; line <= 29; ++line) lines = fixtures::with_line(lines, line, "|0000000100000000|");
  return joined(lines);
}

std::string lf_after_line(int number) {
  std::string text;
  int n = 0;
  for (const auto& line : good_file()) text += line + (++n == number ? "\n" : "\r\n");
  return text;
}

// Where each finding is and how bad; what it says is in the kept listing
// (damaged_checks.txt), once for every row.
struct Expected {
  int line;
  int stage;
  bool error;
};

struct Damage {
  const char* name;
  std::string bytes;
  std::vector<Expected> problems;
};

// Named by its case in test listings.
void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

std::vector<Damage> damages() {
  return {
      {"no_header_line", without_line(2), {{30, 1, true}}},
      {"the_header_alone", joined({"NSTG 0"}), {{1, 1, true}}},
      {"no_stage_after_the_header", first_lines(3), {{3, 1, true}}},
      {"a_start_out_of_16_bits", with_line(5, "KELPOX=40000"), {{5, 1, true}}},
      {"end_inside_the_start_search", first_lines(19), {{19, 2, true}}},
      {"end_inside_a_grid", first_lines(25), {{25, 2, true}}},
      {"no_line_after_the_last_stage", first_lines(30), {{30, 2, true}}},
      {"a_start_line_of_the_key_alone", with_line(19, "KELPOX"), {{19, 2, true}}},
      {"a_start_off_the_screen", with_line(5, "KELPOX=310"), {{5, 1, true}}},
      {"a_stage_that_cannot_be_finished", wall_in_stage_2(), {{18, 2, true}}},
      {"a_start_off_the_grid", with_line(5, "KELPOX=30"), {{5, 1, false}}},
      {"a_start_without_its_number", with_line(5, "KELPOX = 120"), {{5, 1, false}}},
      {"a_start_inside_a_solid_cell", with_line(15, "|1000000000000000|"), {{6, 1, false}}},
      // A jump in the first pass saves him: in the ground, but not lost.
      // Only a key already waiting at the stage's first read could save him.
      {"a_start_in_the_bottom_row", with_line(6, "KELPOY=180"), {{4, 1, true}, {6, 1, false}, {6, 1, false}}},
      {"a_line_between_the_start_and_the_grid", inserted(7, ""), {{4, 1, true}, {7, 1, false}}},
      {"a_grid_line_too_short", with_line(7, "|0000"), {{7, 1, false}}},
      {"a_letter_in_the_grid", with_line(8, "|00000x0000000000|"), {{8, 1, false}}},
      {"a_lower_case_key_line", inserted(5, "kelpox=40"), {{5, 1, false}}},
      {"lf_line_ends", joined(good_file(), "\n"), {{1, 1, false}, {31, 1, true}}},
      // The LF alone joins the blank line to the stage line, which the game then misses.
      {"a_line_ending_in_lf_alone", lf_after_line(3), {{3, 1, false}, {5, 1, true}}},
      {"a_stage_line_as_the_last_line", joined(good_file()) + "[ STG 3]\r\n", {{32, 3, false}}},
      // A key line missing: the game's search takes the next stage's.
      {"no_start_y_line", without_line(6), {{5, 1, true}}},
      {"no_start_x_line", without_line(5), {{4, 1, true}}},
      {"no_stage_line", without_line(4), {{4, 1, true}}},
      {"no_stage_line_in_the_last_stage", without_line(18), {{18, 2, true}}},
      // Rows too few or too many: said once, and nothing of what follows from it.
      {"a_grid_row_left_out", without_line(10), {{7, 1, true}}},
      {"two_grid_rows_left_out", joined([] {
         auto lines = good_file();
         lines.erase(lines.begin() + 9, lines.begin() + 11);
         return lines;
       }()), {{7, 1, true}}},
      {"a_grid_row_left_out_of_the_last_stage", without_line(25), {{21, 2, true}}},
      {"a_line_before_a_grid_of_nine_rows", [] {
         auto lines = good_file();
         lines.erase(lines.begin() + 9);
         lines.insert(lines.begin() + 6, "");
         return joined(lines);
       }(), {{8, 1, true}}},
      {"a_grid_row_too_many", inserted(10, fixtures::ground_row), {{7, 1, true}}},
      // Prose with figures after a grid is no eleventh row.
      {"figures_after_the_grid", inserted(17, "# 0000000000000000 is a row of sky"), {}},
      // The game reads a blank or a tab in a row as an empty cell: still a
      // row, and what it holds said where it is.
      {"a_blank_in_a_grid_row", with_line(8, "|00000 0000000000|"), {{8, 1, false}}},
      {"a_tab_in_a_grid_row", with_line(9, "|0000000000\t00000|"), {{9, 1, false}}},
      {"a_grid_row_of_blanks", with_line(10, "|                |"), {{10, 1, false}}},
      // The game refuses a line longer than a string can be, the preamble's too.
      {"a_preamble_line_too_long", with_line(1, std::string(40000, 'x')), {{1, 1, true}}},
      {"a_grid_line_too_long", with_line(24, "|" + std::string(40000, '0') + "|"), {{24, 2, true}}},
  };
}

class CheckDamaged : public ::testing::TestWithParam<Damage> {};

TEST_P(CheckDamaged, IsToldWhereAndHowBad) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "kelpo.stg";
  std::ofstream(file, std::ios::binary) << GetParam().bytes;
  const auto problems = check_stage_file(file);
  std::ostringstream listing;
  for (const auto& p : problems) listing << problem_line("kelpo.stg", p) << '\n';
  ASSERT_EQ(problems.size(), GetParam().problems.size()) << listing.str();
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].line, GetParam().problems[i].line) << listing.str();
    EXPECT_EQ(problems[i].stage, GetParam().problems[i].stage) << listing.str();
    EXPECT_EQ(problems[i].error, GetParam().problems[i].error) << listing.str();
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, CheckDamaged, ::testing::ValuesIn(damages()),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole text of every finding of the table, kept in one listing.
TEST(CheckStageFile, SaysOfEachDamageWhatTheKeptListingSays) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "kelpo.stg";
  std::string listing;
  for (const Damage& damage : damages()) {
    std::ofstream(file, std::ios::binary) << damage.bytes;
    listing += std::string("# ") + damage.name + "\n";
    for (const auto& p : check_stage_file(file)) listing += problem_line("kelpo.stg", p) + "\n";
  }
  EXPECT_TRUE(fixtures::same_as_kept("damaged_checks.txt", listing)) << listing;
}

// Stages checked several at once give the same lines in the same order:
// each damaged file of the table, and the shipped file with its mashing.
TEST(CheckStageFile, SaysTheSameWithSeveralStagesAtOnce) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "kelpo.stg";
  const auto listing = [&](const fs::path& checked, int jobs, bool mashing) {
    WayCheck ways;
    ways.jobs = jobs;
    ways.mashing = mashing;
    std::string text;
    for (const auto& p : check_stage_file(checked, ways)) text += problem_line("kelpo.stg", p) + "\n";
    return text + std::to_string(ways.stages) + " stages, narrowest " + std::to_string(ways.narrowest_ms) + "\n";
  };
  for (const Damage& damage : damages()) {
    SCOPED_TRACE(damage.name);
    std::ofstream(file, std::ios::binary) << damage.bytes;
    EXPECT_EQ(listing(file, 4, false), listing(file, 1, false));
  }
  EXPECT_EQ(listing(shipped, 6, true), listing(shipped, 1, true));
}

TEST(CheckStageFile, GoodFileAndShippedFileAreClean) {
  EXPECT_TRUE(check_stage_file(fixtures::kept_file("two_stages.stg")).empty());
  EXPECT_TRUE(check_stage_file(shipped).empty());
}

TEST(KelpoStage, CheckListsProblemsAndSetsItsStatus) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "bad.stg";
  std::ofstream(file, std::ios::binary) << with_line(5, "KELPOX=310");
  const fs::path out = scratch.path / "out.txt";
  EXPECT_EQ(run_command(tool + " check --no-mashing '" + file.string() + "' >'" + out.string() + "'", scratch.path).status,
            1);
  EXPECT_EQ(read_text(out), file.string() +
                                ":5: stage 1: error: start x = 310 puts the hero off the screen (0 to 300): the game "
                                "stops with \"Illegal function call\"\n");

  std::ofstream(file, std::ios::binary) << with_line(5, "KELPOX=30");
  EXPECT_EQ(run_command(tool + " check --no-mashing '" + file.string() + "' >/dev/null", scratch.path).status, 0);
  EXPECT_EQ(run_command(tool + " check --no-mashing --strict '" + file.string() + "' >/dev/null", scratch.path).status,
            1);
  EXPECT_EQ(run_command(tool + " check", scratch.path).status, 2);
  EXPECT_EQ(run_command(tool + " solve '" + file.string() + "' --stage 0", scratch.path).status, 2);
}

TEST(KelpoStage, SolvesTheShippedStagesWithAScriptThatWinsTheGame) {
  ScratchDir scratch;
  const fs::path script = scratch.path / "win.script";
  const fs::path out = scratch.path / "out.txt";
  ASSERT_EQ(run_command(tool + " solve '" + shipped.string() + "' --script '" + script.string() + "' >'" +
                            out.string() + "'",
                        scratch.path)
                .status,
            0);
  std::istringstream listing(read_text(out));
  int stages = 0;
  for (std::string line; std::getline(listing, line);) {
    if (line.rfind("stage ", 0) == 0) {
      ++stages;
      EXPECT_NE(line.find(" passes, "), std::string::npos) << line;
    }
  }
  // As many stages as the shipped file holds.
  int shipped_stages = 0;
  std::istringstream file(read_text(shipped));
  for (std::string line; std::getline(file, line);) shipped_stages += line.rfind("[ STG", 0) == 0 ? 1 : 0;
  EXPECT_EQ(stages, shipped_stages);

  const std::string events = trace_of_play(scratch.path, script);
  EXPECT_NE(events.find(" stage n=" + std::to_string(shipped_stages) + " "), std::string::npos);
  EXPECT_NE(events.find(" game-over reason=victory\n"), std::string::npos);
  EXPECT_EQ(events.find(" defeat"), std::string::npos);
}

// One stage between a header and an end line: the cells of its rows from the top.
std::string one_stage(const std::vector<std::string>& rows) {
  return joined(fixtures::stage_file({fixtures::stage(1, 0, 160, rows)}, "One stage", "The end"));
}

// Pillars over the deadly bottom row, crossed by jumps steered over a pit.
std::vector<std::string> pillars(bool headroom) {
  std::vector<std::string> rows(10, "0000000000000000");
  rows[5] = "7777777777700000";
  rows[6] = "3333333333300000";
  if (!headroom) rows[7] = "3333333333300000";
  rows[9] = "5050505050522222";
  return rows;
}

std::vector<std::string> wall() {
  std::vector<std::string> rows(10, "0000000010000000");
  rows[9] = "1111111111111111";
  return rows;
}

struct WayCase {
  const char* name;
  std::vector<std::string> rows;
  double gap_ms;
  const char* said;  // what the one problem says; empty: none
  bool error;
};

class CheckWays : public ::testing::TestWithParam<WayCase> {};

TEST_P(CheckWays, TellWhetherAPersonCanFinishTheStage) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "one.stg";
  std::ofstream(file, std::ios::binary) << one_stage(GetParam().rows);
  WayCheck ways;
  ways.hand.gap_ms = GetParam().gap_ms;
  const auto problems = check_stage_file(file, ways);
  std::ostringstream listing;
  for (const auto& p : problems) listing << problem_line("one.stg", p) << '\n';
  if (std::string(GetParam().said).empty()) {
    EXPECT_TRUE(problems.empty()) << listing.str();
    return;
  }
  ASSERT_EQ(problems.size(), 1U) << listing.str();
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_EQ(problems[0].error, GetParam().error);
  EXPECT_NE(problems[0].text.find(GetParam().said), std::string::npos) << listing.str();
}

INSTANTIATE_TEST_SUITE_P(
    Stages, CheckWays,
    ::testing::Values(
        // Under the vault every rise's read comes with the Up: only a chord steers.
        WayCase{"pillars_without_headroom", pillars(false), 50.0, "no person can finish this stage", true},
        WayCase{"pillars_with_headroom", pillars(true), 50.0, "", false},
        // Keys 150 ms apart at the least: after the hop that makes a retry
        // alike (landing set), the steer at the second rise comes 150 ms
        // after its Up, 15 ms before that rise's read.
        WayCase{"pillars_with_slow_hands", pillars(true), 150.0,
                "key 3, right in the pass up+right2, must come 150 to 165 ms after the run's first key", false},
        // 250 ms apart: no steer fits between a mid-air Up and its rise's read.
        WayCase{"pillars_with_slower_hands", pillars(true), 250.0, "no person can finish this stage", true},
        WayCase{"a_wall_to_the_top", wall(), 50.0, "this stage cannot be finished", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KelpoStage, CheckSaysInOneLineThatACleanFileIsFinishable) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "one.stg";
  std::ofstream(file, std::ios::binary) << one_stage(pillars(true));
  const fs::path out = scratch.path / "out.txt";
  EXPECT_EQ(run_command(tool + " check --no-mashing '" + file.string() + "' >'" + out.string() + "'", scratch.path)
                .status,
            0);
  EXPECT_EQ(read_text(out), file.string() + ": 1 stage, all finishable (narrowest window 115 ms)\n");
  EXPECT_EQ(run_command(tool + " check --gap 150 --no-mashing --strict '" + file.string() + "' >/dev/null", scratch.path)
                .status,
            1);
  EXPECT_EQ(run_command(tool + " check --gap -1 '" + file.string() + "'", scratch.path).status, 2);
}

// A stage that mashing wins plays, but teaches nothing: a warning, unless
// its name says that the player rests there.
TEST(KelpoStage, CheckWarnsOfAStageThatMashingWins) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "one.stg";
  const fs::path out = scratch.path / "out.txt";
  const auto checked = [&](const std::string& name) {
    std::ofstream(file, std::ios::binary)
        << joined(fixtures::stage_file({fixtures::stage(1, 0, 160, pillars(true), name)}, "One stage", "The end"));
    EXPECT_EQ(run_command(tool + " check '" + file.string() + "' >'" + out.string() + "'", scratch.path).status, 0);
    return read_text(out);
  };
  EXPECT_EQ(checked("Les piliers"),
            file.string() +
                ":3: stage 1: warning: won by pressing Up and Right together every 300 ms in more than 4 of 20 "
                "starts: nothing here has to be learned\n");
  EXPECT_EQ(checked("Les piliers, pour souffler"),
            file.string() + ": 1 stage, all finishable (narrowest window 115 ms)\n");
}

// The shipped game's ways by hand, stage after stage as one game plays them.
std::vector<HumanWay> shipped_ways_by_hand() {
  PlayRig rig;
  open_stage_file(rig, shipped);
  std::vector<HumanWay> ways;
  double entry = 0.0;
  while (next_stage(rig)) {
    const auto way = solve_for_both_entries(rig, spot_of(rig.game.hero), {}, entry).way;
    if (!way) {
      ADD_FAILURE() << "stage " << ways.size() + 1 << " has no human way";
      return {};
    }
    place(rig.game.hero, way->way.spots.back());
    entry = way->end_ms;
    ways.push_back(*way);
  }
  return ways;
}

// A person's timing is never exact: the shipped game still wins when each
// key comes up to a third of its window early or late after the key before.
TEST(KelpoStage, TheWaysByHandWinWithKeysEarlyAndLateWithinTheirWindows) {
  const std::vector<HumanWay> ways = shipped_ways_by_hand();
  ASSERT_FALSE(ways.empty());
  constexpr double third = 1.0 / 3.0;
  const struct {
    const char* name;
    std::function<double(std::size_t)> shift;
  } variants[] = {
      {"as planned", {}},
      {"early", [](std::size_t) { return -third; }},
      {"late", [](std::size_t) { return third; }},
      {"late then early", [](std::size_t k) { return k % 2 == 0 ? third : -third; }},
      {"early then late", [](std::size_t k) { return k % 2 == 0 ? -third : third; }},
      {"scattered", [](std::size_t k) { return third * (static_cast<double>((k * 7919) % 201) / 100.0 - 1.0); }},
      // Near the very ends of the windows: they are what they say.
      {"at the ends", [](std::size_t k) { return k % 3 == 0 ? 0.49 : -0.49; }},
  };
  ScratchDir scratch;
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.name);
    const fs::path script = scratch.path / "by_hand.script";
    std::ofstream(script, std::ios::binary) << timed_script(ways, 1, variant.shift);
    const std::string events = trace_of_play(scratch.path, script);
    EXPECT_NE(events.find(" stage n=" + std::to_string(ways.size()) + " "), std::string::npos);
    EXPECT_NE(events.find(" game-over reason=victory\n"), std::string::npos);
    EXPECT_EQ(events.find(" defeat"), std::string::npos);
  }
}

// The windows of a run hold jointly: every corner of a run's box (each key
// in motion near one end of its window or the other), the keys at rest
// anywhere in theirs so that the runs start at all phases of the tick, wins
// every shipped stage. Corner c puts the run's j-th key in motion late when
// bit j of c is set (a run of more keys repeats the bits).
TEST(KelpoStage, TheRunsOfTheWaysByHandWinAtEveryCornerOfTheirWindows) {
  const std::vector<HumanWay> ways = shipped_ways_by_hand();
  ASSERT_FALSE(ways.empty());
  ScratchDir scratch;
  constexpr int corner_bits = 4;
  for (int corner = 0; corner < (1 << corner_bits); ++corner) {
    SCOPED_TRACE("corner " + std::to_string(corner));
    std::vector<double> shifts;
    for (const HumanWay& way : ways) {
      int in_run = 0;
      for (const TimedKey& key : way.keys) {
        const std::size_t k = shifts.size();
        if (key.at_rest()) {
          in_run = 0;
          shifts.push_back(static_cast<double>((static_cast<std::size_t>(corner) * 37 + k * 11) % 99) / 100.0 - 0.49);
        } else {
          shifts.push_back(((corner >> (in_run++ % corner_bits)) & 1) != 0 ? 0.49 : -0.49);
        }
      }
    }
    const fs::path script = scratch.path / "corner.script";
    std::ofstream(script, std::ios::binary) << timed_script(ways, 1, [&](std::size_t k) { return shifts.at(k); });
    const std::string events = trace_of_play(scratch.path, script);
    EXPECT_NE(events.find(" game-over reason=victory\n"), std::string::npos);
    EXPECT_EQ(events.find(" defeat"), std::string::npos);
  }
}

// Each key line of a script by hand says what it is.
TEST(KelpoStage, TheScriptByHandSaysOfEachKeyWhatItIs) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "one.stg";
  std::ofstream(file, std::ios::binary) << one_stage(pillars(true));
  const fs::path script = scratch.path / "win.script";
  ASSERT_EQ(run_command(tool + " solve '" + file.string() + "' --script '" + script.string() + "' >/dev/null",
                        scratch.path)
                .status,
            0);
  std::istringstream lines(read_text(script));
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" key up") != std::string::npos || line.find(" key right") != std::string::npos) {
      said.push_back(line.substr(line.find(" key ")));
    }
  }
  ASSERT_GE(said.size(), 4U);
  // The hop that makes a retry alike, then a jump steered at its second rise.
  EXPECT_EQ(said[0], " key up  # at rest, from 50 ms");
  EXPECT_EQ(said[1], " key up  # at rest, from 439 ms");
  EXPECT_EQ(said[2], " key right  # 107 ms after the run's first key (50 to 165 ms)");
  EXPECT_EQ(read_text(script).rfind("# Plays one.stg from the intro to the victory, then the menu:\n#   kelpo --headless "
                                    "--stages " + file.string() + " --script " + script.string() + "\n",
                                    0),
            0U)
      << read_text(script);
}

// Where a death leaves the hero with landing set, the first Right is a whole
// cell: a way that starts with half a cell falls; the solver's way wins both.
TEST(KelpoStage, TheWayAlsoWinsOnARetryAfterADeath) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "one.stg";
  std::ofstream(file, std::ios::binary) << one_stage(pillars(true));
  PlayRig rig;
  open_stage_file(rig, file);
  ASSERT_TRUE(next_stage(rig));
  const HeroSpot start = spot_of(rig.game.hero);
  const auto entry_only = solve_stage_by_hand(rig, start, {});
  ASSERT_TRUE(entry_only);
  const auto retry = check_retry(rig, start, *entry_only, {});
  ASSERT_TRUE(retry);
  EXPECT_FALSE(retry->same_way);
  EXPECT_EQ(retry->why, "after a death the first Right covers a whole cell: this way falls into the pit at column 2");
  ASSERT_TRUE(retry->way);
  const BothWays both = solve_for_both_entries(rig, start, {}, 0.0);
  ASSERT_TRUE(both.way);
  ASSERT_TRUE(both.retry);
  EXPECT_TRUE(both.retry->same_way);
  // Played read by read from either entry, it ends at the right-hand edge.
  for (const HeroSpot& from : {start, retry_spot(start)}) {
    place(rig.game.hero, from);
    rig.game.hero.column = 0.0F;
    for (const Pass& pass : both.way->way.passes) {
      ASSERT_EQ(play_pass(rig, pass), PassOutcome::Played) << pass_text(pass);
    }
    EXPECT_TRUE(at_finish(rig.game.hero));
  }
}

// A script from stage N plays on to the victory with the hero's facing and
// flags carried from stage to stage, by hand and read by read.
TEST(KelpoStage, AScriptFromAStageWinsFromThere) {
  ScratchDir scratch;
  for (const std::string timing : {"human", "reads"}) {
    SCOPED_TRACE(timing);
    const fs::path script = scratch.path / "from11.script";
    ASSERT_EQ(run_command(tool + " solve '" + shipped.string() + "' --stage 11 --timing " + timing + " --script '" +
                              script.string() + "' >/dev/null",
                          scratch.path)
                  .status,
              0);
    const std::string events = trace_of_play(scratch.path, script, "--stage 11 ");
    EXPECT_NE(events.find(" game-over reason=victory\n"), std::string::npos) << events;
    EXPECT_EQ(events.find(" defeat"), std::string::npos);
  }
}

TEST(KelpoStage, AStageCutByAWallToTheTopCannotBeFinished) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "wall.stg";
  std::ofstream(file, std::ios::binary) << wall_in_stage_2();
  const fs::path out = scratch.path / "out.txt";
  EXPECT_EQ(run_command(tool + " solve '" + file.string() + "' --stage 2 >'" + out.string() + "'", scratch.path).status,
            1);
  EXPECT_EQ(read_text(out).rfind("stage 2: cannot be finished", 0), 0U) << read_text(out);
}

// Every command answers --help with its usage line on standard output.
TEST(KelpoStage, EveryCommandAnswersHelp) {
  ScratchDir scratch;
  const fs::path out = scratch.path / "out.txt";
  for (const std::string command : {"check", "solve", "render", "curve", "rate"}) {
    const auto result = run_command(tool + " " + command + " --help >'" + out.string() + "'", scratch.path);
    EXPECT_EQ(result.status, 0) << command;
    EXPECT_EQ(result.errors, "") << command;
    EXPECT_EQ(read_text(out).rfind("usage: kelpo-stage " + command + " ", 0), 0U) << read_text(out);
    EXPECT_NE(read_text(out).find("\n" + command + " "), std::string::npos) << read_text(out);
  }
  EXPECT_EQ(run_command(tool + " draw --help", scratch.path).status, 2);
}

// --stage takes what kelpo --stage takes, read the same way; and
// --version answers as kelpo's does.
TEST(KelpoStage, ReadsStageNumbersAsKelpoDoesAndTellsItsVersion) {
  ScratchDir scratch;
  const fs::path file = fixtures::kept_file("two_stages.stg");
  for (const std::string bad : {"' 2'", "+2", "2x", "0", "32768", "''", "1.5"}) {
    const auto result = run_command(tool + " solve '" + file.string() + "' --stage " + bad, scratch.path);
    EXPECT_EQ(result.status, 2) << bad;
    EXPECT_EQ(run_command(game + " --headless --stages '" + file.string() + "' --stage " + bad, scratch.path).status, 2)
        << bad;
  }
  // A number kelpo takes past the file's last stage: read, then not found.
  const auto past = run_command(tool + " solve '" + file.string() + "' --stage 10000 >/dev/null", scratch.path);
  EXPECT_EQ(past.status, 1) << past.errors;
  const fs::path out = scratch.path / "out.txt";
  ASSERT_EQ(run_command(tool + " --version >'" + out.string() + "'", scratch.path).status, 0);
  const fs::path kelpo_out = scratch.path / "kelpo.txt";
  ASSERT_EQ(run_command(game + " --version >'" + kelpo_out.string() + "'", scratch.path).status, 0);
  EXPECT_EQ(read_text(out), "kelpo-stage " + read_text(kelpo_out).substr(std::string("kelpo ").size()));
}

// A stage file anywhere: render takes the game's files as kelpo finds them.
TEST(KelpoStage, RenderFindsTheGameFilesBesideTheProgram) {
  ScratchDir scratch;
  const fs::path mine = scratch.path / "mine.stg";
  fs::copy_file(fixtures::kept_file("two_stages.stg"), mine);
  const fs::path drawn = scratch.path / "drawn.png";
  const auto result =
      run_command("cd '" + scratch.path.string() + "' && " + tool + " render mine.stg --stage 2 drawn.png", scratch.path);
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(read_text(drawn).substr(1, 3), "PNG");
}

// render draws what the game shows at the stage's first pass.
TEST(KelpoStage, RenderDrawsTheStageAsTheGameShowsIt) {
  ScratchDir scratch;
  const fs::path stages = run_dir / "ind" / "kelpo.stg";
  const fs::path drawn = scratch.path / "drawn.png";
  ASSERT_EQ(run_command(tool + " render '" + stages.string() + "' --stage 2 '" + drawn.string() + "'", scratch.path)
                .status,
            0);
  const fs::path script = scratch.path / "shot.script";
  std::ofstream(script) << "@1 key enter\n@2 key enter\n@3 shot shown.png\n";
  ASSERT_EQ(run_command(game + " --headless --stage 2 --data '" + run_dir.string() + "' --script '" + script.string() +
                            "' --shots '" + scratch.path.string() + "'",
                        scratch.path)
                .status,
            0);
  EXPECT_EQ(read_text(drawn), read_text(scratch.path / "shown.png"));

  const fs::path marked = scratch.path / "marked.png";
  ASSERT_EQ(run_command(tool + " render '" + stages.string() + "' --stage 2 --path '" + marked.string() + "'",
                        scratch.path)
                .status,
            0);
  EXPECT_NE(read_text(marked), read_text(drawn));
  EXPECT_EQ(run_command(tool + " render '" + stages.string() + "' out.png", scratch.path).status, 2);
}

TEST(KelpoStage, AnOutputThatCannotBeWrittenFailsWithTheFileAndTheReason) {
  ScratchDir scratch;
  const fs::path file = fixtures::kept_file("two_stages.stg");
  const fs::path stages = run_dir / "ind" / "kelpo.stg";
  for (const auto& [command, says] :
       {std::pair{" solve '" + file.string() + "' --script /dev/full >/dev/null", "cannot write /dev/full: No space left"},
        std::pair{" render '" + stages.string() + "' --stage 1 /dev/full", "cannot write /dev/full: No space left"},
        std::pair{" render '" + stages.string() + "' --stage 1 '" + (scratch.path / "none" / "a.png").string() + "'",
                  "/none/a.png: No such file or directory"}}) {
    const auto result = run_command(tool + command, scratch.path);
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_NE(result.errors.find(says), std::string::npos) << command << ": " << result.errors;
  }
  EXPECT_FALSE(fs::exists(scratch.path / "none"));
}

// The ways of two small stages, pinned for both models of the keys: a
// change in the moves or the search shows here first. The whole listings
// are kept beside the fixtures.
TEST(KelpoStage, WaysOfSmallStages) {
  ScratchDir scratch;
  Lines lines = good_file();
  lines[28] = "|0000000100000000|";  // stage 2: one crate to hop over
  lines[27] = "|0000000100000000|";  // two high
  const fs::path file = scratch.path / "small.stg";
  std::ofstream(file, std::ios::binary) << joined(lines);
  const auto solved = [&](const std::string& options) {
    const fs::path out = scratch.path / "out.txt";
    EXPECT_EQ(run_command(tool + " solve '" + file.string() + "' " + options + " >'" + out.string() + "'", scratch.path)
                  .status,
              0);
    return read_text(out);
  };
  const std::string by_reads = solved("--timing reads");
  const std::string by_hand = solved("");
  EXPECT_TRUE(fixtures::same_as_kept("small_stages_by_reads.txt", by_reads)) << by_reads;
  EXPECT_TRUE(fixtures::same_as_kept("small_stages_by_hand.txt", by_hand)) << by_hand;
  const auto stage_lines = [&](const std::string& text) {
    std::vector<std::string> found;
    std::istringstream listing(text);
    for (std::string line; std::getline(listing, line);) {
      if (line.rfind("stage ", 0) == 0) found.push_back(line.substr(0, line.find(':', 9)));
      if (line.rfind("  needs: ", 0) == 0 || line.rfind("  narrowest window: ", 0) == 0) found.push_back(line);
    }
    return found;
  };
  // Read by read, a hop and steps in the air carry the hero over the crate.
  EXPECT_EQ(stage_lines(by_reads),
            (std::vector<std::string>{"stage 1: 30 passes, 30 keys", "  needs: walking only",
                                      "stage 2: 20 passes, 20 keys", "  needs: hop"}));
  // By hand, every key of a walk comes with the hero at rest; over the
  // crate a key must come while he is in the air, within three ticks, and
  // the way keeps its runs short: a jump steered once, then a rest.
  EXPECT_EQ(stage_lines(by_hand),
            (std::vector<std::string>{
                "stage 1: 30 passes, 30 keys", "  needs: walking only",
                "  narrowest window: none: every key is pressed with the hero standing still; longest run: 1 key",
                "stage 2: 33 passes, 22 keys", "  needs: steer at rise 3",
                "  narrowest window: 165 ms, key 2 (right, 220 to 384 ms after the run's first key); longest run: 2 "
                "keys"}));
}


// The curve: what each stage needs at the least (the easiest techniques
// first), and how many places drop straight into a pit; a crate over the pit
// shelters the cells above it.
TEST(KelpoStage, CurveTellsWhatEachStageNeedsAndWhereAFallLoses) {
  ScratchDir scratch;
  Lines lines = good_file();
  lines[15] = "|1111011111111111|";  // stage 1: a pit in column 5
  lines[8] = "|0000100000000000|";   // under a crate in row 3
  lines[28] = "|0000000100000000|";  // stage 2: a crate two high
  lines[27] = "|0000000100000000|";
  const fs::path file = scratch.path / "small.stg";
  std::ofstream(file, std::ios::binary) << joined(lines);
  const fs::path out = scratch.path / "out.txt";
  ASSERT_EQ(run_command(tool + " curve '" + file.string() + "' >'" + out.string() + "'", scratch.path).status, 0);
  std::vector<std::string> rows;
  std::istringstream table(read_text(out));
  for (std::string line; std::getline(table, line);) {
    if (line.rfind("| 1 ", 0) == 0 || line.rfind("| 2 ", 0) == 0) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 2U) << read_text(out);
  // Stage 1: a hop crosses the pit; rows 4 to 10 of its column are open to it.
  EXPECT_EQ(rows[0].rfind("| 1 |  | hop |", 0), 0U) << rows[0];
  EXPECT_NE(rows[0].find("| 7 |"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1].rfind("| 2 |  | hop |", 0), 0U) << rows[1];
  EXPECT_NE(rows[1].find("| none |"), std::string::npos) << rows[1];
  EXPECT_EQ(run_command(tool + " curve '" + file.string() + "' --stage 2", scratch.path).status, 2);
}

// A jump is a flight when he straddles with nothing under him: over two
// empty cells, and also dipped into the bottom row over the water, which a
// flight low over it does between its jumps.
TEST(KelpoStage, AJumpFromAStraddleInTheAirIsAFlight) {
  StageMap map;
  map[16 * 9 + 1] = 2;  // the bottom row solid in column 1 only
  const stage_tools::Pass jump = stage_tools::parse_pass("up+left2+left");
  struct Case {
    stage_tools::HeroSpot from;
    unsigned technique;
  };
  const Case cases[] = {
      {{50, 160, facing_left, 0, 0}, stage_tools::straddle_flight},  // over two empty cells of row 10
      {{50, 180, facing_left, 0, 0}, stage_tools::straddle_flight},  // in row 10 itself
      {{10, 160, facing_left, 0, 0}, stage_tools::straddle},         // column 1's tile under one half
      {{40, 160, facing_left, 0, 0}, 0},                             // a whole column: no straddle
  };
  for (const Case& c : cases) {
    const unsigned got = stage_tools::techniques_of({jump}, {}, c.from, map);
    EXPECT_EQ(got & (stage_tools::straddle | stage_tools::straddle_flight), c.technique)
        << "from x=" << c.from.x << " y=" << c.from.y;
  }
}

// A person's tries are chance, but the same seed plays them the same way.
TEST(RateStage, GivesTheSameFiguresForTheSameSeed) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "one.stg";
  std::ofstream(file, std::ios::binary) << one_stage(pillars(true));
  RateOptions options;
  options.tries = 40;
  options.sigma_ms = 60.0;
  options.seed = 7;
  const auto first = rate_stage_file(file, options);
  const auto again = rate_stage_file(file, options);
  ASSERT_EQ(first.size(), 1U);
  ASSERT_EQ(again.size(), 1U);
  EXPECT_EQ(rating_text(first[0]), rating_text(again[0]));
  options.jobs = 3;
  const auto at_once = rate_stage_file(file, options);
  ASSERT_EQ(at_once.size(), 1U);
  EXPECT_EQ(rating_text(at_once[0]), rating_text(first[0]));
  EXPECT_EQ(first[0].tries, 40);
  EXPECT_TRUE(first[0].has_way);
  // Over the pillars a late or early steer drops him into a pit now and then.
  EXPECT_GT(first[0].won, 0);
  EXPECT_EQ(first[0].won + first[0].lost_in_pit, first[0].tries);
}

// What mashing wins: a flat walk by holding Right; the pillars not by
// holding Right (he walks into the first pit) but by Up and Right together,
// a chord that steers each jump at its first rise, one pillar a jump.
TEST(RateStage, NamesTheMashingThatWinsAStage) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "one.stg";
  RateOptions options;
  options.tries = 5;
  std::ofstream(file, std::ios::binary) << joined(good_file());
  const auto flat = rate_stage_file(file, options, 1);
  ASSERT_EQ(flat.size(), 1U);
  EXPECT_EQ(flat[0].won, 5);
  EXPECT_EQ(flat[0].mashing_won[0], mashing_starts);
  EXPECT_EQ(flat[0].mashed(), Mashing::HoldRight);
  std::ofstream(file, std::ios::binary) << one_stage(pillars(true));
  const auto pillared = rate_stage_file(file, options);
  ASSERT_EQ(pillared.size(), 1U);
  EXPECT_EQ(pillared[0].mashing_won[0], 0);
  EXPECT_EQ(pillared[0].mashed(), Mashing::Together300) << rating_text(pillared[0]);
}

TEST(KelpoStage, RatePrintsEachStageAndRefusesBadNumbers) {
  ScratchDir scratch;
  const fs::path file = fixtures::kept_file("two_stages.stg");
  const fs::path out = scratch.path / "out.txt";
  ASSERT_EQ(run_command(tool + " rate '" + file.string() + "' --tries 3 --stage 2 --seed 4 >'" + out.string() + "'",
                        scratch.path)
                .status,
            0);
  const std::string text = read_text(out);
  EXPECT_NE(text.find("\nstage 2: 100 % won, 0 % lost in a pit, of 3 tries; median time to finish "), std::string::npos)
      << text;
  EXPECT_NE(text.find("won by mashing (of 20 starts): holding Right (20)"), std::string::npos) << text;
  EXPECT_EQ(text.find("stage 1:"), std::string::npos) << text;
  for (const std::string bad : {"--tries 0", "--tries ' 3'", "--sigma x", "--seed -1", "--stage 3 --strict"}) {
    EXPECT_EQ(run_command(tool + " rate '" + file.string() + "' " + bad, scratch.path).status, 2) << bad;
  }
  EXPECT_EQ(run_command(tool + " check '" + file.string() + "' --sigma 40", scratch.path).status, 2);
}

}  // namespace
}  // namespace kelpo::stage_tools
