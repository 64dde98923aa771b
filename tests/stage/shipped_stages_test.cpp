// The game's own stage file: it reads cleanly, and every stage can be
// finished by its winning passes, played in order as one game.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "stage_play.h"

namespace kelpo {
namespace {

const std::filesystem::path assets = KELPO_STAGE_ASSETS;
const std::filesystem::path solutions_file = KELPO_SOLUTIONS;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedStages, EveryLineEndsWithCrLf) {
  const std::string bytes = file_bytes(assets / "ind" / "kelpo.stg");
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "byte " << i;
    }
    if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "byte " << i;
    }
  }
}

TEST(ShippedStages, ReadAsTheHeaderCountsThemWithStartsOnGround) {
  testing::PlayRig rig;
  testing::open_stage_file(rig, assets);
  const std::string header = rig.stage.stage_line;
  int count = 0;
  while (testing::next_stage(rig)) {
    ++count;
    const int x = rig.hero.x;
    const int y = rig.hero.y;
    SCOPED_TRACE("stage " + std::to_string(count));
    EXPECT_TRUE(x >= 0 && x <= 280 && x % 20 == 0) << "start x " << x;
    EXPECT_TRUE(y >= 0 && y <= 160 && y % 20 == 0) << "start y " << y;
    const int cell = 16 * (y / 20) + x / 20 + 1;
    EXPECT_EQ(rig.stage.map[cell], 0) << "the hero starts inside a tile";
    EXPECT_NE(rig.stage.map[cell + 16], 0) << "the hero does not start on ground";
  }
  EXPECT_GE(count, 12);
  EXPECT_EQ(header, "NSTG " + std::to_string(count));
}

TEST(ShippedStages, EachIsFinishedByItsWinningPasses) {
  const auto solutions = testing::read_solutions(solutions_file);
  testing::PlayRig rig;
  testing::open_stage_file(rig, assets);
  std::size_t number = 0;
  while (testing::next_stage(rig)) {
    ++number;
    SCOPED_TRACE("stage " + std::to_string(number));
    ASSERT_LE(number, solutions.size()) << "no winning passes for this stage";
    for (const auto& keys : solutions[number - 1]) {
      ASSERT_FALSE(testing::at_finish(rig.hero)) << "finished before the pass " << keys;
      ASSERT_EQ(testing::play_pass(rig, keys), testing::PassOutcome::Played) << "lost in the pass " << keys;
      ASSERT_TRUE(rig.pc.keyboard.buffer.empty()) << "keys left after the pass " << keys;
    }
    EXPECT_TRUE(testing::at_finish(rig.hero)) << "ends at x = " << rig.hero.x;
    read_key(rig.pc);  // the pass that changes the stage
  }
  EXPECT_EQ(number, solutions.size());
}

TEST(ShippedStages, TheWinningPassesMakeAGameScript) {
  const std::string script = testing::solutions_script(assets, testing::read_solutions(solutions_file), 100);
  std::istringstream lines(script);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "# stage 1");
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("@100 key ", 0), 0U) << line;
}

}  // namespace
}  // namespace kelpo
