// Writing whole or not at all, on disks that fail: a full file system (a
// small tmpfs when this process may mount one), /dev/full, a folder in the
// way, and the line-at-a-time files of recordings and traces.
#include "host/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/settings_file.h"
#include "platform/errors.h"
#include "platform/pc_fixture.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for comparison. A file that can't be opened reads as "", so a
// missing file fails wherever some text is expected.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks at one level only, so a stray file inside a subfolder shows up only when that subfolder is
// listed itself.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator gives names in no set order. Sorting lets a listing taken before a write be
  // compared directly with one taken after it.
  std::sort(names.begin(), names.end());
  return names;
}

// The message of the OutputError that f throws ("" when it throws none).
template <typename F>
std::string failure_of(F f) {
  try {
    // Only OutputError is turned into text. An exception of another type passes through and fails
    // the test instead of looking like a refusal.
    f();
  } catch (const OutputError& error) {
    return error.what();
  }
  return "";
}

// A 64 KB tmpfs on a scratch folder, when this process may mount one.
struct SmallDisk {
  explicit SmallDisk(const fs::path& where) : path(where) {
    // The folder must exist before the mount, as it is the mount point. If the mount is refused it
    // stays an ordinary folder, so each user has to check mounted first.
    fs::create_directories(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH takes the disk out of the tree even while a file on it is still open. Tests
    // declare the disk after the scratch folder, so it is unmounted before the scratch folder is
    // destroyed.
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  fs::path path;
  bool mounted = false;
};

TEST(WriteFileWhole, ReplacesTheFileKeepingItsPermissionsAndLeavesNothingElse) {
  testing::ScratchDir scratch;
  scratch.write("tile.bsv", "old bytes");
  ::chmod((scratch.path / "tile.bsv").c_str(), 0640);
  write_file_whole(scratch.path / "tile.bsv", "new bytes");
  EXPECT_EQ(read_all(scratch.path / "tile.bsv"), "new bytes");
  struct stat info {};
  ::stat((scratch.path / "tile.bsv").c_str(), &info);
  // The mask drops the file type bits that st_mode also holds. 0640 differs from the 0644 a new
  // file gets under the common umask 022, so a replacement that lost the old mode would show.
  EXPECT_EQ(info.st_mode & 0777, 0640U);
  EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"tile.bsv"});
}

TEST(WriteFileWhole, ALinkLeadsToTheFileItNamesAndStays) {
  testing::ScratchDir scratch;
  scratch.write("real/kelpo.cfg", "old");
  fs::create_symlink(scratch.path / "real" / "kelpo.cfg", scratch.path / "link.cfg");
  write_file_whole(scratch.path / "link.cfg", "new");
  // A rename onto the link's own name would turn the link into a plain file. The new bytes must
  // therefore land in real/kelpo.cfg while link.cfg is still a link.
  EXPECT_TRUE(fs::is_symlink(scratch.path / "link.cfg"));
  EXPECT_EQ(read_all(scratch.path / "real" / "kelpo.cfg"), "new");
}

struct Refused {
  const char* name;
  const char* target;  // in the scratch folder, or absolute
  std::string says;    // after "cannot write TARGET: "
};

// GoogleTest finds this by the parameter's type and prints the case's name in its messages, not a
// dump of the struct's bytes.
void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class WriteFileWholeRefusedTest : public ::testing::TestWithParam<Refused> {};

TEST_P(WriteFileWholeRefusedTest, NamesTheFileAndTheReasonAndLeavesTheFolderAsItWas) {
  testing::ScratchDir scratch;
  fs::create_directories(scratch.path / "folder");
  // A relative target is resolved from the folder the link lies in, so this link names itself and
  // following it never ends.
  fs::create_symlink("loop", scratch.path / "loop");
  fs::create_symlink("/dev/full", scratch.path / "full.png");
  // A target that starts with '/' is used as it stands. Any other goes under the scratch folder,
  // so "none/out.png" asks for a file in a folder that was never made.
  const fs::path target = GetParam().target[0] == '/' ? fs::path(GetParam().target) : scratch.path / GetParam().target;
  // Taken after the folder and both links are made, so any later difference comes from the refused
  // write, such as a temporary file or a newly made "none".
  const auto before = names_in(scratch.path);
  EXPECT_EQ(failure_of([&] { write_file_whole(target, "bytes"); }),
            "cannot write " + target.string() + ": " + GetParam().says);
  EXPECT_EQ(names_in(scratch.path), before);
}

// The last argument makes each case's name part of its test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Targets, WriteFileWholeRefusedTest,
    ::testing::Values(Refused{"a_full_device", "/dev/full", "No space left on device"},
                      Refused{"a_link_to_a_full_device", "full.png", "a link to a device, not to a file; not written through"},
                      Refused{"a_folder", "folder", "Is a directory"},
                      Refused{"a_missing_folder", "none/out.png", "No such file or directory"},
                      Refused{"a_link_loop", "loop", "Too many levels of symbolic links"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteFileWhole, OnAFullFileSystemTheOldFileStaysWholeAndNoTemporaryIsLeft) {
  testing::ScratchDir scratch;
  SmallDisk disk(scratch.path / "disk");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (not root); /dev/full stands in above";
  const fs::path file = disk.path / "kelpo.cfg";
  // This first write is small enough to fit, which gives the failing write below an old file to
  // preserve.
  write_file_whole(file, "fullscreen = no  # mine\n");
  // Four times the size of the 64 KB disk, so the write can't succeed however the space is
  // counted.
  const std::string too_large(256 * 1024, 'x');
  EXPECT_EQ(failure_of([&] { write_file_whole(file, too_large); }),
            "cannot write " + file.string() + ": No space left on device");
  EXPECT_EQ(read_all(file), "fullscreen = no  # mine\n");
  EXPECT_EQ(names_in(disk.path), std::vector<std::string>{"kelpo.cfg"});
}

TEST(SettingsFile, AFullFileSystemLeavesThePlayersFileWholeAndSaysWhy) {
  testing::ScratchDir scratch;
  SmallDisk disk(scratch.path / "disk");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
  const fs::path path = disk.path / "kelpo.cfg";
  const std::string mine = "# mine\nfullscreen = no  # as I like it\n";
  write_file_whole(path, mine);
  std::ostringstream warn;
  // Settings are loaded while the disk still has room. Only then does the filler, 128 KB offered
  // to a 64 KB disk, take what is left; its own failed write just sets the stream's error state.
  SettingsFile file = load_settings(path, false, warn);
  // The rest of the disk taken by something else.
  std::ofstream(disk.path / "filler", std::ios::binary) << std::string(128 * 1024, 'x');
  // The failed save is reported through warn and not thrown, so the call returns normally and the
  // player's file can be compared afterwards.
  remember_window(file, true, std::nullopt, warn);
  EXPECT_EQ(read_all(path), mine);
  // The whole stream is compared, so this also proves that load_settings had nothing to warn
  // about.
  EXPECT_EQ(warn.str(), "kelpo: settings not saved: cannot write " + path.string() + ": No space left on device\n");
}

TEST(LineFile, AFullDeviceFailsTheFlushWithTheReason) {
  LineFile file;
  // Opening /dev/full succeeds. It is the write that fails for lack of space, so the error first
  // appears at the flush.
  file.open("/dev/full");
  std::ostream out(&file);
  out << "@1 key enter\n";
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(file.failure(), "No space left on device");
  // Clears the stream's own error state. Without this the second flush would fail because of the
  // old state and prove nothing about the LineFile underneath.
  out.clear();
  out << "@2 key enter\n";
  EXPECT_FALSE(out.flush()) << "after a failure every write is refused";
}

TEST(LineFile, WhereTheProgramGoesOnTheFailureIsToldOnceAndTheStreamStaysGood) {
  LineFile file;
  int told = 0;
  // With a handler set, the failure goes to it and the stream keeps accepting output, unlike the
  // test above where no handler is set and the flush fails.
  file.on_failure = [&told](const LineFile& failed) {
    ++told;
    EXPECT_EQ(failed.failure(), "No space left on device");
  };
  file.open("/dev/full");
  std::ostream out(&file);
  // Three lines are flushed so that the second and third show both that the stream is still good
  // and that the handler isn't called again.
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(out << "@" << n << " key enter\n" << std::flush);
  EXPECT_EQ(told, 1);
}

TEST(LineFile, OnAFullFileSystemTheFileEndsAtItsLastWholeLine) {
  testing::ScratchDir scratch;
  SmallDisk disk(scratch.path / "disk");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (not root); /dev/full stands in above";
  LineFile file;
  file.open(disk.path / "game.rec");
  std::ostream out(&file);
  std::string whole;
  // Lines of 13 bytes never end on a page: the one the disk cannot take is cut.
  for (int n = 1; n < 100000; ++n) {
    // The number runs from 10000 to 89999, so it keeps five digits and each line is 1 + 5 + 7 = 13
    // bytes. A 64 KB disk holds at most 5041 of them (65533 bytes), so the loop's limit isn't
    // reached first.
    const std::string line = "@" + std::to_string(10000 + n % 80000) + " key r\n";
    out << line << std::flush;
    // Leaves before the refused line is added, so whole holds exactly the lines whose flush
    // succeeded.
    if (!out) break;
    whole += line;
  }
  ASSERT_FALSE(out) << "the disk never filled";
  EXPECT_EQ(file.failure(), "No space left on device");
  // The file appears under its own name at the close, so it must be closed before it is read back.
  file.close();
  EXPECT_EQ(read_all(disk.path / "game.rec"), whole);
}

// Links a player did not make for themselves: another user's link, a link
// to another user's file, to nothing, to a device. Nothing is written,
// whichever writer it is; the player's own link is written through.
struct PlantedLink {
  const char* name;
  std::string says;  // after "cannot write LINK: "
  // The defaults describe the player's own link to their own file; each case overrides only what
  // makes its link one to refuse.
  bool own_target = true;
  bool own_link = true;
  const char* points_to = "real/kelpo.cfg";  // in the scratch folder, or absolute
};

void PrintTo(const PlantedLink& c, std::ostream* out) { *out << c.name; }

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLink> {};

// A bare number is enough for chown, so no such account has to exist. Giving files to another user
// needs root, and without it these cases fail instead of being skipped.
constexpr uid_t stranger = 54321;

TEST_P(PlantedLinkTest, IsRefusedByEveryWriterAndNothingIsWritten) {
  testing::ScratchDir scratch;
  scratch.write("real/kelpo.cfg", "old");
  const PlantedLink& c = GetParam();
  const fs::path link = scratch.path / "link.cfg";
  const fs::path points_to = c.points_to[0] == '/' ? fs::path(c.points_to) : scratch.path / c.points_to;
  fs::create_symlink(points_to, link);
  if (!c.own_target) {
    ASSERT_EQ(::chown((scratch.path / "real" / "kelpo.cfg").c_str(), stranger, stranger), 0) << "tests run as root";
  }
  if (!c.own_link) {
    // lchown changes the owner of the link itself. chown would follow it and give away the target,
    // which is the other case.
    ASSERT_EQ(::lchown(link.c_str(), stranger, stranger), 0) << "tests run as root";
  }
  const auto before = names_in(scratch.path);
  const std::string says = "cannot write " + link.string() + ": " + c.says;
  EXPECT_EQ(failure_of([&] { write_file_whole(link, "new"); }), says);
  // The same link goes to the second writer, which must refuse at open, before any line is
  // written, and with the same words.
  EXPECT_EQ(failure_of([&] {
              LineFile file;
              file.open(link);
            }),
            says);
  EXPECT_EQ(names_in(scratch.path), before);
  // A temporary file could lie beside the link or beside the file it leads to, so both folders are
  // listed.
  EXPECT_EQ(names_in(scratch.path / "real"), std::vector<std::string>{"kelpo.cfg"});
  EXPECT_EQ(read_all(scratch.path / "real" / "kelpo.cfg"), "old");
  EXPECT_TRUE(fs::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(
        PlantedLink{"another_users_link", "a link owned by another user; not written through", true, false},
        PlantedLink{"a_link_to_another_users_file", "a link to a file of another user; not written through", false},
        PlantedLink{"a_link_to_a_device", "a link to a device, not to a file; not written through", true, true,
                    "/dev/null"},
        PlantedLink{"a_link_to_a_folder", "a link to a folder, not to a file; not written through", true, true,
                    "real"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlantedLink, ADanglingOneNamesWhereItLeadsAndCreatesNothingThere) {
  testing::ScratchDir scratch;
  const fs::path link = scratch.path / "progress.txt";
  fs::create_symlink(scratch.path / "elsewhere" / "passwd", link);
  // The folder is there and only the file is missing, so a writer that followed the link could
  // create it. The refusal isn't owed to a missing folder.
  fs::create_directories(scratch.path / "elsewhere");
  const std::string says = "cannot write " + link.string() + ": a link to nothing (" +
                           (scratch.path / "elsewhere" / "passwd").string() + "); not written through";
  EXPECT_EQ(failure_of([&] { write_file_whole(link, "furthest = 3\n"); }), says);
  EXPECT_EQ(failure_of([&] { LineFile().open(link); }), says);
  EXPECT_TRUE(names_in(scratch.path / "elsewhere").empty());
}

TEST(LineFile, ThroughThePlayersOwnLinkTheFileItLeadsToIsReplaced) {
  testing::ScratchDir scratch;
  scratch.write("dotfiles/game.rec", "old\n");
  fs::create_symlink(scratch.path / "dotfiles" / "game.rec", scratch.path / "game.rec");
  {
    // No close() is called here. Leaving the block destroys the stream first and then the file,
    // and that has to be enough to put the recording in place.
    LineFile file;
    file.open(scratch.path / "game.rec");
    std::ostream out(&file);
    out << "@1 key enter\n" << std::flush;
  }
  EXPECT_TRUE(fs::is_symlink(scratch.path / "game.rec"));
  EXPECT_EQ(read_all(scratch.path / "dotfiles" / "game.rec"), "@1 key enter\n");
  EXPECT_EQ(names_in(scratch.path / "dotfiles"), std::vector<std::string>{"game.rec"});
}

TEST(LineFile, TheOldFileStaysWholeUntilTheNewOneIsClosed) {
  testing::ScratchDir scratch;
  scratch.write("trace.txt", "0 menu\n");
  LineFile file;
  file.open(scratch.path / "trace.txt");
  std::ostream out(&file);
  out << "0 screen mode=text\n5 menu\n" << std::flush;
  // The flush has gone through, yet the old name still shows the old text; only the close swaps
  // them.
  EXPECT_EQ(read_all(scratch.path / "trace.txt"), "0 menu\n");
  file.close();
  EXPECT_EQ(read_all(scratch.path / "trace.txt"), "0 screen mode=text\n5 menu\n");
  EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"trace.txt"});
}

// A writer killed before its rename leaves its temporary file; the next
// write of that name, by any process of this host, takes it away.
TEST(LineFile, ADeadWritersTemporaryFileIsRemovedByTheNextWrite) {
  testing::ScratchDir scratch;
  scratch.write("game.rec", "old\n");
  // A real child process is needed, because _exit ends it without running destructors, and the
  // LineFile's destructor would otherwise finish the file.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LineFile file;
    file.open(scratch.path / "game.rec");
    std::ostream out(&file);
    out << "@1 key x\n" << std::flush;
    ::_exit(0);  // as a kill: no close, no rename
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The two names are the old game.rec and the temporary file of the child, which has surely ended
  // because waitpid returned.
  ASSERT_EQ(names_in(scratch.path).size(), 2U) << "the killed writer's file is there";
  EXPECT_EQ(read_all(scratch.path / "game.rec"), "old\n");
  // The leftover came from a LineFile but is cleared by write_file_whole, so both writers must
  // recognise each other's temporary files.
  write_file_whole(scratch.path / "game.rec", "new\n");
  EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"game.rec"});
  EXPECT_EQ(read_all(scratch.path / "game.rec"), "new\n");
}

// The window's recording: a kill keeps every whole line written so far, in
// place of the old file, and leaves nothing beside it.
TEST(LineFile, WhereTheRunMayBeKilledEachWholeLineIsKept) {
  testing::ScratchDir scratch;
  scratch.write("game.rec", "old\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LineFile file;
    file.publish_each_line = true;
    file.open(scratch.path / "game.rec");
    std::ostream out(&file);
    // The second flush ends in the middle of a line. "@2 key" has no newline, so it must be absent
    // from what the kill leaves behind.
    out << "# kelpo recording\n@1 key enter\n" << std::flush << "@2 key" << std::flush;
    ::_exit(0);  // as a kill
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(read_all(scratch.path / "game.rec"), "# kelpo recording\n@1 key enter\n");
  EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"game.rec"});
}

TEST(LineFile, APartLineWaitsForItsEnd) {
  testing::ScratchDir scratch;
  LineFile file;
  file.open(scratch.path / "trace.txt");
  std::ostream out(&file);
  // Set after open here and before it in the test above; both orders have to work.
  file.publish_each_line = true;
  out << "0 menu\n12 choo" << std::flush;
  EXPECT_EQ(read_all(scratch.path / "trace.txt"), "0 menu\n");
  // Completes the held part: "12 choo" and "se entry=1\n" come out as one line, with nothing lost
  // or doubled.
  out << "se entry=1\n" << std::flush;
  EXPECT_EQ(read_all(scratch.path / "trace.txt"), "0 menu\n12 choose entry=1\n");
}

}  // namespace
}  // namespace kelpo
