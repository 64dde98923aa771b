// The stages' names, as the host shows them: the rest of each "[ STG" line.
#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace kelpo::testing {
namespace {

std::vector<std::string> names_in(const std::filesystem::path& root) {
  FileTable files;
  files.root = root;
  return read_stage_names(files);
}

TEST(StageName, IsWhatFollowsTheNumberAndItsBracket) {
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      {"[ STG 1] Premiers pas", "Premiers pas"},
      {"[ STG 12]   Le sommet  \r", "Le sommet"},
      {"[ STG 3]", ""},
      {"[ STG 4]] deux crochets", "] deux crochets"},
      {"[ STG 5 sans crochet", "sans crochet"},
      {"[ STG", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(stage_name(c.line), c.name) << c.line;
}

TEST(StageNames, AreReadAsTheGameReadsTheFile) {
  DataDir data;
  const std::vector<std::string> rows{"0", "0", "0", "0", "0", "0", "0", "0", "1111111111111111", "0"};
  const fixtures::Lines one = fixtures::stage(1, 0, 140, rows, "Un");
  // Before the header, a "[ STG" line is preamble; as the file's last line (no
  // line end after it), it is the end.
  write_file(data.path / "ind" / "kelpo.stg",
             fixtures::joined(fixtures::concat({{"[ STG 0] not a stage", "NSTG 2"}, one, fixtures::stage(2, 0, 140, rows)})) +
                 "[ STG 3] the end");
  EXPECT_EQ(names_in(data.path), (std::vector<std::string>{"Un", ""}));

  // A file that stops the game names the stages before the stop.
  data.stages(fixtures::concat({{"NSTG 2"}, one, {"[ STG 2] broken", "KELPOX=0"}}));
  EXPECT_EQ(names_in(data.path), (std::vector<std::string>{"Un"}));
  std::filesystem::remove(data.path / "ind" / "kelpo.stg");
  EXPECT_TRUE(names_in(data.path).empty());
}

TEST(StageNames, AStageFileStandingInForTheDatasIsTheOneNamed) {
  DataDir data;
  const std::vector<std::string> rows{"0", "0", "0", "0", "0", "0", "0", "0", "1111111111111111", "0"};
  write_file(data.path / "mine.stg", fixtures::joined(fixtures::stage_file({fixtures::stage(1, 0, 140, rows, "Le mien")})));
  FileTable files;
  files.root = data.path;
  add_host_file(files, stage_file_name, data.path / "mine.stg");
  EXPECT_EQ(read_stage_names(files), (std::vector<std::string>{"Le mien"}));
}

TEST(StageNames, TheShippedFileNamesEveryStage) {
  const char* run = std::getenv("KELPO_RUN_DIR");
  if (run == nullptr) GTEST_SKIP() << "KELPO_RUN_DIR not set";
  const std::vector<std::string> names = names_in(run);
  ASSERT_GE(names.size(), 12U);
  for (const std::string& name : names) EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace kelpo::testing
