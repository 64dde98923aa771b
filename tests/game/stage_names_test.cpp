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
  const std::array<const char*, 10> rows{"0", "0", "0", "0", "0", "0", "0", "0", "1111111111111111", "0"};
  std::string one = stage_text(1, 0, 140, rows);
  one.insert(one.find(']') + 1, " Un");
  // Before the header, a "[ STG" line is preamble; as the file's last line, it is the end.
  data.stages("[ STG 0] not a stage\nNSTG 2\n" + one + stage_text(2, 0, 140, rows) + "[ STG 3] the end");
  EXPECT_EQ(names_in(data.path), (std::vector<std::string>{"Un", ""}));

  // A file that stops the game names the stages before the stop.
  data.stages("NSTG 2\n" + one + "[ STG 2] broken\nKELPOX=0\n");
  EXPECT_EQ(names_in(data.path), (std::vector<std::string>{"Un"}));
  std::filesystem::remove(data.path / "ind" / "kelpo.stg");
  EXPECT_TRUE(names_in(data.path).empty());
}

TEST(StageNames, AStageFileStandingInForTheDatasIsTheOneNamed) {
  DataDir data;
  const std::array<const char*, 10> rows{"0", "0", "0", "0", "0", "0", "0", "0", "1111111111111111", "0"};
  std::string mine = stage_text(1, 0, 140, rows);
  mine.insert(mine.find(']') + 1, " Le mien");
  write_file(data.path / "mine.stg", dos_lines(stage_file({mine})));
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
