// kelpo-stage: the checker's findings on damaged stage files, and the
// solver's ways, played back by the real program.
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "stage/check.h"
#include "tool_test_support.h"

namespace kelpo::stage_tools {
namespace {

namespace fs = std::filesystem;
using art::testing::run_command;
using art::testing::ScratchDir;

const std::string tool = KELPO_STAGE_PATH;
const std::string game = KELPO_PATH;
const fs::path run_dir = KELPO_RUN_DIR_PATH;
const fs::path shipped = fs::path(KELPO_ASSETS_DIR) / "ind" / "kelpo.stg";

const std::string empty_row = "|0000000000000000|";
const std::string ground_row = "|1111111111111111|";

// Two flat stages, each walked through; the line numbers in the comments.
std::vector<std::string> good_file() {
  std::vector<std::string> lines{"Two stages", "NSTG 2", ""};  // 1-3
  for (const char* number : {"1", "2"}) {
    lines.push_back(std::string("[ STG ") + number + "]");  // 4, 18
    lines.push_back("KELPOX=0");                              // 5, 19
    lines.push_back("KELPOY=160");                            // 6, 20
    for (int row = 1; row <= 9; ++row) lines.push_back(empty_row);  // 7-15, 21-29
    lines.push_back(ground_row);                              // 16, 30
    if (number[0] == '1') lines.push_back("");                // 17
  }
  lines.push_back("The end");  // 31
  return lines;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

std::string with_line(int number, const std::string& text) {
  auto lines = good_file();
  lines[static_cast<std::size_t>(number - 1)] = text;
  return joined(lines);
}

std::string inserted(int before, const std::string& text) {
  auto lines = good_file();
  lines.insert(lines.begin() + before - 1, text);
  return joined(lines);
}

std::string first_lines(int count) {
  auto lines = good_file();
  lines.resize(static_cast<std::size_t>(count));
  return joined(lines);
}

std::string without_line(int number) {
  auto lines = good_file();
  lines.erase(lines.begin() + number - 1);
  return joined(lines);
}

std::string wall_in_stage_2() {
  auto lines = good_file();
  for (int line = 21; line <= 29; ++line) lines[static_cast<std::size_t>(line - 1)] = "|0000000100000000|";
  return joined(lines);
}

std::string lf_after_line(int number) {
  std::string text;
  int n = 0;
  for (const auto& line : good_file()) text += line + (++n == number ? "\n" : "\r\n");
  return text;
}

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
      {"a_start_in_the_bottom_row", with_line(6, "KELPOY=180"), {{6, 1, false}, {6, 1, false}}},
      {"a_line_between_the_start_and_the_grid", inserted(7, ""), {{7, 1, false}}},
      {"a_grid_line_too_short", with_line(7, "|0000"), {{7, 1, false}}},
      {"a_letter_in_the_grid", with_line(8, "|00000x0000000000|"), {{8, 1, false}}},
      {"a_lower_case_key_line", inserted(5, "kelpox=40"), {{5, 1, false}}},
      {"lf_line_ends", joined(good_file(), "\n"), {{1, 1, false}, {31, 1, true}}},
      {"a_line_ending_in_lf_alone", lf_after_line(3), {{3, 1, false}}},
      {"a_stage_line_as_the_last_line", joined(good_file()) + "[ STG 3]\r\n", {{32, 3, false}}},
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

TEST(CheckStageFile, GoodFileAndShippedFileAreClean) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "kelpo.stg";
  std::ofstream(file, std::ios::binary) << joined(good_file());
  EXPECT_TRUE(check_stage_file(file).empty());
  EXPECT_TRUE(check_stage_file(shipped).empty());
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KelpoStage, CheckListsProblemsAndSetsItsStatus) {
  ScratchDir scratch;
  const fs::path file = scratch.path / "bad.stg";
  std::ofstream(file, std::ios::binary) << with_line(5, "KELPOX=310");
  const fs::path out = scratch.path / "out.txt";
  EXPECT_EQ(run_command(tool + " check '" + file.string() + "' >'" + out.string() + "'", scratch.path).status, 1);
  EXPECT_EQ(read_text(out), file.string() +
                                ":5: stage 1: error: start x = 310 puts the hero off the screen (0 to 300): the game "
                                "stops with \"Illegal function call\"\n");

  std::ofstream(file, std::ios::binary) << with_line(5, "KELPOX=30");
  EXPECT_EQ(run_command(tool + " check '" + file.string() + "' >/dev/null", scratch.path).status, 0);
  EXPECT_EQ(run_command(tool + " check --strict '" + file.string() + "' >/dev/null", scratch.path).status, 1);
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
  EXPECT_EQ(stages, 12);

  const fs::path trace = scratch.path / "trace.txt";
  ASSERT_EQ(run_command(game + " --headless --data '" + run_dir.string() + "' --script '" + script.string() +
                            "' --trace '" + trace.string() + "'",
                        scratch.path)
                .status,
            0);
  const std::string events = read_text(trace);
  EXPECT_NE(events.find(" stage n=12 "), std::string::npos);
  EXPECT_NE(events.find(" game-over reason=victory\n"), std::string::npos);
  EXPECT_EQ(events.find(" defeat"), std::string::npos);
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
  const fs::path file = scratch.path / "kelpo.stg";
  std::ofstream(file, std::ios::binary) << joined(good_file());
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

// The shortest ways of two small stages, pinned: a change in the moves or
// the search shows here first.
TEST(KelpoStage, ShortestWaysOfSmallStages) {
  ScratchDir scratch;
  auto lines = good_file();
  lines[28] = "|0000000100000000|";  // stage 2: one crate to hop over
  lines[27] = "|0000000100000000|";  // two high
  const fs::path file = scratch.path / "small.stg";
  std::ofstream(file, std::ios::binary) << joined(lines);
  const fs::path out = scratch.path / "out.txt";
  ASSERT_EQ(run_command(tool + " solve '" + file.string() + "' >'" + out.string() + "'", scratch.path).status, 0);
  std::istringstream listing(read_text(out));
  std::string first;
  std::string second;
  std::getline(listing, first);
  std::getline(listing, second);  // "  needs: ..."
  std::getline(listing, second);
  EXPECT_EQ(first.substr(0, first.find(':', 9)), "stage 1: 30 passes, 30 keys");
  EXPECT_EQ(second.substr(0, second.find(':', 9)), "stage 2: 20 passes, 20 keys");
  EXPECT_NE(read_text(out).find("\n  needs: hop\n"), std::string::npos) << read_text(out);
}

}  // namespace
}  // namespace kelpo::stage_tools
