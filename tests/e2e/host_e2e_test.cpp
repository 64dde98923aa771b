// The program on a player's machine: no display, data found or not, the version.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/e2e_run.h"

namespace kelpo::e2e {
namespace {

std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(NoDisplay, TheWindowRefusesAtOnceWithOneLinePointingToHeadless) {
  Scratch scratch;
  // A runtime folder without a Wayland socket, and no X display.
  const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" +
                          shell_quoted(scratch.path.string());
  const Outcome run = run_kelpo_raw(scratch, {"--data", run_dir().string()}, env);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(lines(run.err), 1U) << run.err;
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(NoDisplay, HeadlessNeedsNone) {
  Scratch scratch;
  const Outcome run = run_kelpo_raw(
      scratch, {"--headless", "--data", run_dir().string(), "--until", "5", "--trace", "-"}, "env -u DISPLAY");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(run.out.find(' ') + 1), "screen mode=text\n");
}

TEST(DataFolder, WithoutDataTheProgramFindsTheFilesBesideIt) {
  Scratch scratch;  // the current directory holds nothing
  const Outcome run = run_kelpo_raw(scratch, {"--headless", "--until", "5", "--trace", "-"},
                                    "cd " + shell_quoted(scratch.path.string()) + " &&");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(DataFolder, NoFolderWithTheFilesIsOneLineNamingWhereItLookedAndTheOption) {
  Scratch scratch;
  const fs::path program = scratch.path / "bin" / "kelpo";
  fs::create_directories(program.parent_path());
  fs::copy_file(run_dir() / "kelpo", program);
  const Outcome run = run_kelpo_raw(scratch, {"--headless", "--trace", "-"},
                                    "cd " + shell_quoted(scratch.path.string()) + " &&", program);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines(run.err), 1U) << run.err;
  for (const fs::path& folder : {scratch.path, scratch.path / "bin"}) {
    EXPECT_NE(run.err.find(fs::canonical(folder).string()), std::string::npos) << run.err;
  }
  EXPECT_NE(run.err.find("--data"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << "the game does not start";
}

TEST(CommandLine, VersionIsOneLine) {
  Scratch scratch;
  const Outcome run = run_kelpo_raw(scratch, {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("kelpo ", 0), 0U) << run.out;
  EXPECT_EQ(lines(run.out), 1U);
}

}  // namespace
}  // namespace kelpo::e2e
