// Finding the game's files when no --data names them.
#include "host/data_search.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/pc_fixture.h"

namespace kelpo {
namespace {

using testing::ScratchDir;

// Puts a recognisable game under the folder, making its subfolders on the way. The contents hardly
// matter to the search: the tile file is empty, and a test below gets by with empty stage and
// palette files.
void put_game(const ScratchDir& scratch, const std::string& folder) {
  scratch.write(folder + "/ind/kelpo.stg", "stages\r\n");
  scratch.write(folder + "/palettes/kelpo.pal", "palette\r\n");
  scratch.write(folder + "/tiles/olim.bsv", "");
}

struct SearchCase {
  const char* name;
  std::vector<std::string> with_data;  // of "here", "program", "installed"
  const char* found;                   // "" when none
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class DataSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DataSearch, TakesTheFirstFolderThatHoldsTheGame) {
  ScratchDir scratch;
  // All three folders exist in each case, so what decides is the game files inside them and not
  // whether the folder is there.
  for (const char* folder : {"here", "program", "installed"}) {
    std::filesystem::create_directories(scratch.path / folder);
  }
  for (const std::string& folder : GetParam().with_data) put_game(scratch, folder);
  // The order of the arguments is the order of the search. With data in "program" and "installed",
  // the result must be "program".
  const auto folders = data_folders(scratch.path / "here", scratch.path / "program", scratch.path / "installed");
  const auto found = find_data(folders);
  // Compared as a string, since comparing the two char pointers wouldn't compare their text.
  if (std::string(GetParam().found).empty()) {
    EXPECT_FALSE(found.has_value());
  } else {
    ASSERT_TRUE(found.has_value());
    // Only the last part of the path is compared, which leaves aside how the scratch folder's own
    // path is written.
    EXPECT_EQ(found->filename(), GetParam().found);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Order, DataSearch,
    ::testing::Values(SearchCase{"current_directory_first", {"here", "program", "installed"}, "here"},
                      SearchCase{"then_beside_the_program", {"program", "installed"}, "program"},
                      SearchCase{"then_installed", {"installed"}, "installed"},
                      SearchCase{"nowhere", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
  const char* name;
  const char* programs;  // under the prefix
  const char* data;      // under the prefix, where that layout puts the data
  const char* other;     // the other layout's data folder: not looked at
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class InstalledLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(InstalledLayout, TheFolderBesideTheProgramComesBeforeTheBuiltInOne) {
  ScratchDir scratch;
  const std::string prefix = "prefix/";
  put_game(scratch, prefix + GetParam().data);
  // A second complete game stands in the built-in place, so finding the one under the prefix
  // proves the order and not just that it was the only one.
  put_game(scratch, "elsewhere");
  const auto programs = scratch.path / (prefix + GetParam().programs);
  std::filesystem::create_directories(programs);
  // The programs folder is passed as both the current directory and the program's. It must be
  // listed once, or the count below would be 4.
  const auto folders = data_folders(programs, programs, scratch.path / "elsewhere");
  ASSERT_EQ(folders.size(), 3U) << "the current directory and the program's are the same folder";
  EXPECT_EQ(find_data(folders), std::filesystem::canonical(scratch.path / (prefix + GetParam().data)));
  // The other layout's folder was never created, and canonical throws for a path that doesn't
  // exist; weakly_canonical resolves the part that does.
  const auto other = std::filesystem::weakly_canonical(scratch.path / (prefix + GetParam().other));
  EXPECT_EQ(std::find(folders.begin(), folders.end(), other), folders.end());
}

INSTANTIATE_TEST_SUITE_P(
    Prefix, InstalledLayout,
    ::testing::Values(LayoutCase{"bin_beside_share_kelpo", "bin", "share/kelpo", "share/games/kelpo"},
                      LayoutCase{"games_beside_share_games_kelpo", "games", "share/games/kelpo", "share/kelpo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataSearch, FilesAreMatchedInAnyCaseAsOnDos) {
  ScratchDir scratch;
  scratch.write("IND/KELPO.STG", "");
  scratch.write("Palettes/Kelpo.Pal", "");
  EXPECT_TRUE(holds_game_data(scratch.path));
}

TEST(DataSearch, AFolderWithoutTheStageFileIsNotTheGame) {
  ScratchDir scratch;
  // The palette and a tile file are there, so only the missing stage file can make the answer no.
  scratch.write("palettes/kelpo.pal", "");
  scratch.write("tiles/olim.bsv", "");
  EXPECT_FALSE(holds_game_data(scratch.path));
}

TEST(DataSearch, TheMessageNamesEveryFolderAndTheOption) {
  const std::string text = data_not_found_message({"/a", "/b/c", "/d"});
  // The folders are joined with commas and an "or" before the last, and the option that solves the
  // problem is named as well.
  for (const char* part : {"/a, /b/c or /d", "--data DIR"}) {
    EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace kelpo
