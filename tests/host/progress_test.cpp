// The furthest stage kept between runs, per stage file, and F2's steps.
#include "host/progress.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "host/digest.h"
#include "platform/pc_fixture.h"

namespace kelpo {
namespace {

TEST(Progress, KeptPerStageFileAndReadBack) {
  testing::ScratchDir scratch;
  const auto dir = scratch.path / "state" / "kelpo";
  // The folder doesn't exist yet either: reading must manage without it, and the first write has
  // to create it.
  EXPECT_EQ(read_progress(dir, "aaaa"), 1) << "nothing kept yet: the start";
  ASSERT_TRUE(write_progress(dir, "aaaa", 7, "/games/kelpo.stg"));
  ASSERT_TRUE(write_progress(dir, "bbbb", 3, "/games/mine.stg"));
  EXPECT_EQ(read_progress(dir, "aaaa"), 7);
  EXPECT_EQ(read_progress(dir, "bbbb"), 3);
  ASSERT_TRUE(write_progress(dir, "aaaa", 9, "/games/kelpo.stg"));
  EXPECT_EQ(read_progress(dir, "aaaa"), 9);
  // Written whole: no temporary file is left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  // Three writes but two files: the second write for "aaaa" replaced its file, and "bbbb" has its
  // own.
  EXPECT_EQ(files, 2U);
}

TEST(Progress, ADamagedFileIsTheStartWithANoteAndIsRewrittenWhole) {
  testing::ScratchDir scratch;
  // A furthest of 0 marks a damaged text, which must be read as stage 1. The binary text starts
  // with a zero byte and so is given a length. The huge one ends in a valid line but still counts
  // as damaged.
  const struct {
    const char* name;
    std::string text;
    int furthest;  // 0: damaged
  } cases[] = {
      {"written", progress_text(12, "x.stg"), 12},
      {"crlf", "furthest = 4\r\n", 4},
      {"empty", "", 0},
      {"comments_only", "# kelpo\n", 0},
      {"not_a_number", "furthest = many\n", 0},
      {"zero", "furthest = 0\n", 0},
      {"negative", "furthest = -3\n", 0},
      {"too_far", "furthest = 99999999999\n", 0},
      {"trailing_junk", "furthest = 5 stages\n", 0},
      {"binary", std::string("\0\xff\x01furthest", 11), 0},
      {"huge", std::string(100000, '#') + "\nfurthest = 5\n", 0},
  };
  const auto dir = scratch.path / "kelpo";
  for (const auto& c : cases) {
    // The case's name stands in for the digest, so this file name has to match the one
    // progress_path builds.
    scratch.write(std::string("kelpo/progress-") + c.name + ".txt", c.text);
    const auto path = progress_path(dir, c.name);
    // A damaged one made unreadable too: it must not stay so.
    if (c.furthest == 0) ::chmod(path.c_str(), 0);
    // One call reads the file and, when it is damaged, also writes the fresh one that is read back
    // below.
    const KeptProgress kept = start_progress(dir, c.name, "x.stg");
    EXPECT_EQ(kept.furthest, c.furthest == 0 ? 1 : c.furthest) << c.name;
    EXPECT_EQ(kept.damaged, c.furthest == 0) << c.name;
    EXPECT_EQ(kept.note, c.furthest == 0 ? "progress file '" + path.string() + "' is damaged: starting from stage 1" : "")
        << c.name;
    if (c.furthest != 0) continue;
    // Rewritten whole at once, with the mode a new file gets.
    const KeptProgress again = read_kept_progress(dir, c.name);
    EXPECT_FALSE(again.damaged) << c.name;
    EXPECT_EQ(again.furthest, 1) << c.name;
    struct stat info {};
    ::stat(path.c_str(), &info);
    // umask can be read only by setting it, so it is set to 0 and put back straight away. With a
    // mask of 022 the expected mode is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666U & ~mask) << c.name;
  }
}

TEST(Progress, AFifoOrAFolderInItsPlaceIsAFreshStartAtOnceAndNotKept) {
  testing::ScratchDir scratch;
  const auto dir = scratch.path / "kelpo";
  std::filesystem::create_directories(progress_path(dir, "folder"));
  ::mkfifo(progress_path(dir, "fifo").c_str(), 0600);
  // Opening a FIFO to read normally waits for a writer. None ever comes here, so a start that
  // simply opened it would hang.
  for (const auto& [name, kind] : {std::pair{"folder", "a folder"}, std::pair{"fifo", "a FIFO"}}) {
    const KeptProgress kept = start_progress(dir, name, "x.stg");
    EXPECT_EQ(kept.furthest, 1);
    // Nothing may be written in place of the folder or the FIFO, so the caller is told that
    // progress can't be kept.
    EXPECT_FALSE(kept.writable) << name;
    EXPECT_EQ(kept.note, "progress file '" + progress_path(dir, name).string() + "': " + kind +
                             ", not a file: starting from stage 1, progress not kept");
  }
}

// Two windows of one player: A reaches stage 5, then B, started before,
// reaches stage 3. The file keeps 5.
TEST(Progress, TwoWindowsNeverLowerTheFurthestStage) {
  testing::ScratchDir scratch;
  const auto dir = scratch.path / "kelpo";
  ASSERT_TRUE(write_progress(dir, "aaaa", 5, "x.stg"));
  // The lower stage still returns true: keeping the higher number counts as success and not as a
  // failed write.
  ASSERT_TRUE(write_progress(dir, "aaaa", 3, "x.stg"));
  EXPECT_EQ(read_progress(dir, "aaaa"), 5);
  ASSERT_TRUE(write_progress(dir, "aaaa", 6, "x.stg"));
  EXPECT_EQ(read_progress(dir, "aaaa"), 6);
}

TEST(Progress, AFolderThatCannotBeWrittenLeavesNothingBehind) {
  testing::ScratchDir scratch;
  // An ordinary file where a parent folder is needed makes creating the folder fail, for root as
  // well, unlike a folder that merely lacks write permission.
  scratch.write("file", "a file where the folder would be");
  std::string failure;
  EXPECT_FALSE(write_progress(scratch.path / "file" / "kelpo", "aaaa", 2, "x.stg", &failure));
  EXPECT_EQ(failure, "cannot make the folder " + (scratch.path / "file" / "kelpo").string() + ": Not a directory");
}

TEST(Progress, TheFolderFollowsXdgStateHomeElseTheHomesLocalState) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The text is copied before setenv changes the variable. Afterwards the old pointer is only
  // compared with null, to tell unset from empty, and never read.
  const std::string kept = state != nullptr ? state : "";
  setenv("XDG_STATE_HOME", "/tmp/state", 1);
  EXPECT_EQ(progress_dir(), std::filesystem::path("/tmp/state/kelpo"));
  setenv("XDG_STATE_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  EXPECT_EQ(progress_dir(), std::filesystem::path(home != nullptr ? home : ".") / ".local/state/kelpo")
      << "a relative XDG path is ignored, as the desktop's rules say";
  if (state != nullptr) {
    setenv("XDG_STATE_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

TEST(StartPick, F2GoesToTheFurthestThenBackOneAtATimeToTheFirst) {
  std::vector<int> steps;
  int stage = 1;
  // Each result is the input of the next step: from 1 it jumps to 5, goes down one at a time to 1,
  // then jumps to 5 again.
  for (int i = 0; i < 6; ++i) steps.push_back(stage = next_start_stage(stage, 5));
  EXPECT_EQ(steps, (std::vector<int>{5, 4, 3, 2, 1, 5}));
  EXPECT_EQ(next_start_stage(1, 1), 1) << "nothing reached beyond the first";
  // A stage above the furthest isn't stepped down to 8 but brought back to 5.
  EXPECT_EQ(next_start_stage(9, 5), 5) << "a --stage beyond what was reached";
}

TEST(StageNames, CodePage437ShownOutsideTheEmulatedScreen) {
  // In code page 437 the byte 0x96 is û and 0x82 is é. The ASCII form drops the accents and the
  // UTF-8 form keeps them.
  EXPECT_EQ(ascii_text("La vo\x96te \x82troite"), "La voute etroite");
  EXPECT_EQ(utf8_text("La vo\x96te \x82troite"), "La voûte étroite");
  // A control byte and a block character have no ASCII letter, so each becomes one '?'. In UTF-8
  // the block becomes U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(ascii_text("a\x01\xdb"), "a??");
  EXPECT_EQ(utf8_text("a\xdb"), "a\xEF\xBF\xBD");
}

TEST(Digest, FollowsTheBytes) {
  testing::ScratchDir scratch;
  scratch.write("a.stg", "stages");
  EXPECT_EQ(file_digest(scratch.path / "a.stg"), bytes_digest("stages"));
  EXPECT_NE(bytes_digest("stages"), bytes_digest("stages "));
  // 64 bits are 16 hex digits, even for no bytes at all.
  EXPECT_EQ(bytes_digest("").size(), 16U);
  // A file that can't be read gives no value, not the digest of empty text, so the two can't be
  // confused.
  EXPECT_EQ(file_digest(scratch.path / "missing.stg"), std::nullopt);
  EXPECT_EQ(file_digest(scratch.path), std::nullopt);  // a folder has no bytes to digest
  // Read in pieces: a file longer than one piece counts every byte once.
  std::string long_file(200'000, 'x');
  // One odd byte deep inside a run of equal ones, so a piece that is skipped, repeated or read out
  // of place changes the digest.
  long_file[123'456] = 'y';
  scratch.write("long.stg", long_file);
  EXPECT_EQ(file_digest(scratch.path / "long.stg"), bytes_digest(long_file));
}

TEST(Digest, IsSixtyFourBitFnv1aInHex) {
  // Recordings made elsewhere carry these digests: the values are fixed.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "cbf29ce484222325"},
      {"a", "af63dc4c8601ec8c"},
      {"foobar", "85944171f73967e8"},
  };
  // The empty text gives FNV-1a's starting value unchanged, since no byte has been mixed in. The
  // other two cases check the mixing and its order.
  for (const auto& [bytes, digest] : cases) EXPECT_EQ(bytes_digest(bytes), digest) << bytes;
}

}  // namespace
}  // namespace kelpo
