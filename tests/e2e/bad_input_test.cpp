// Bad scripts, bad command lines and output that cannot be written: one
// line on standard error naming what is wrong, and the right status.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "e2e/e2e_run.h"

namespace kelpo::e2e {
namespace {

// "{dir}" in an argument or a script stands for the test's scratch directory.
std::string in_scratch(std::string text, const Scratch& scratch) {
  // The search starts again from the beginning after each replacement, so several marks in one
  // text are filled in. It ends because the path put in does not itself hold "{dir}", and 5 is the
  // length of that mark. With a path of /tmp/s, "--shots '{dir}/none'" becomes "--shots
  // '/tmp/s/none'".
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, scratch.path.string());
  return text;
}

// Checks the form shared by the refusals: a single line that starts with the program's name and
// holds the given part. The three checks are EXPECTs, so a wrong message shows all its differences
// in one run.
void expect_one_line(const Outcome& run, const std::string& part) {
  // Counts newlines rather than lines, so a message without its final newline gives 0 and fails,
  // just as a second line gives 2.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // rfind with position 0 looks at the start of the text and nowhere else, which makes it a prefix
  // test.
  EXPECT_EQ(run.err.rfind("kelpo: ", 0), 0U) << run.err;
  EXPECT_NE(run.err.find(part), std::string::npos) << "wanted '" << part << "' in: " << run.err;
}

// One script to be refused. Marks of the form "{dir}" may stand in the script, the expected part
// and the further arguments, since the scratch path is known only once the test runs.
struct BadScript {
  const char* name;
  std::string script;
  std::string says;                // a part of the one line
  // The default lets most cases leave out both this and the directory; a case that needs a
  // directory but no arguments writes {} here.
  std::vector<std::string> more = {};  // further arguments
  const char* directory = nullptr; // made in the scratch directory first
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's own
// namespace. Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const BadScript& c, std::ostream* out) { *out << c.name; }

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

// Runs the script in a fresh scratch directory and expects status 2, the status for bad input;
// failures met while the game runs give 1 in the tests further down.
TEST_P(BadScriptTest, StopsBeforeOrWithoutRunningOnWithOneLineAndStatusTwo) {
  Scratch scratch;
  // Made before the run, since the directory has to be in the way of the shot when the program
  // looks at the script.
  if (GetParam().directory != nullptr) fs::create_directories(scratch.path / GetParam().directory);
  std::vector<std::string> more;
  for (const std::string& arg : GetParam().more) more.push_back(in_scratch(arg, scratch));
  const Outcome run = run_kelpo(scratch, in_scratch(GetParam().script, scratch), more);
  EXPECT_EQ(run.status, 2);
  // The expected part goes through the same replacement as the script, or a message that quotes a
  // scratch path could not match.
  expect_one_line(run, in_scratch(GetParam().says, scratch));
}

const std::string to_the_picture = "@1 key enter\n@2 key down\n@3 key enter\n";

INSTANTIATE_TEST_SUITE_P(
    Scripts, BadScriptTest,
    ::testing::Values(
        BadScript{"time_past_the_range", "10000000000000000000000000000000000000000 quit\n",
                  "script.txt:1: time '10000000000000000000000000000000000000000' out of range"},
        BadScript{"time_with_an_exponent", "1e40 quit\n", "script.txt:1: bad time '1e40'"},
        BadScript{"time_just_past_the_range", "1000000000.5 key enter\n", "out of range (0 to 1000000000 ticks)"},
        BadScript{"read_past_the_range", "@99999999999999999999999 key enter\n", "read '@99999999999999999999999' out of range"},
        BadScript{"read_zero", "# reads count from 1\n@0 key enter\n", "script.txt:2: read '@0' out of range"},
        BadScript{"read_without_digits", "@ key enter\n", "bad time '@'"},
        BadScript{"shot_that_is_a_directory", "@1 shot taken.png\n", "script.txt:1: shot 'taken.png' is a directory",
                  {}, "taken.png"},
        BadScript{"shot_name_too_long", "@1 shot " + std::string(300, 'a') + ".png\n",
                  "shot name longer than 255 bytes"},
        BadScript{"shots_in_a_missing_directory", "@1 shot a.png\n", "--shots '{dir}/none': no such directory",
                  {"--shots", "{dir}/none"}},
        BadScript{"shots_in_a_file", "@1 shot a.png\n", "--shots '{dir}/script.txt' is not a directory",
                  {"--shots", "{dir}/script.txt"}},
        BadScript{"nul_in_a_key_name", std::string("@1 key enter\n@2 key e") + '\0' + "nter\n",
                  "script.txt:2: a NUL byte (\\x00) in the line"},
        BadScript{"control_bytes_in_a_word_escaped", "@1 key \x1b]0;owned\x07\n", "unknown key '\\x1b]0;owned\\x07'"},
        BadScript{"long_word_cut", "@1 key " + std::string(100000, 'k') + "\n", "unknown key '" + std::string(200, 'k') + "…'"},
        BadScript{"wait_whose_key_comes_only_later", to_the_picture + "@4 shot picture.png\n@5 key x\n",
                  "script.txt:5: @5 never comes: read 4 waits for a key"},
        BadScript{"wait_whose_key_comes_later_even_with_until", to_the_picture + "@9 key x\n",
                  "script.txt:4: @9 never comes: read 4 waits", {"--until", "100000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One command line that names a file the program has to refuse. Both the arguments and the
// expected part may hold "{dir}".
struct BadLine {
  const char* name;
  std::vector<std::string> args;
  std::string says;
};

void PrintTo(const BadLine& c, std::ostream* out) { *out << c.name; }

class NamedFileTest : public ::testing::TestWithParam<BadLine> {};

// The files the command line names, refused before the game starts (the
// command line's own refusals are tested on its reader: tests/host).
TEST_P(NamedFileTest, SaysWhichFileAndGivesStatusTwo) {
  // Every case gets the whole set of odd files, though it names at most one of them; that keeps
  // the table down to arguments and messages.
  Scratch scratch;
  fs::create_directories(scratch.path / "folder");
  ::mkfifo((scratch.path / "fifo").c_str(), 0600);
  // resize_file works on a file that exists, so an empty one is made and closed first.
  std::ofstream(scratch.path / "huge.cfg").close();
  // The shift is done in uintmax_t because 8 << 30 is 8589934592, more than a 32-bit int holds.
  fs::resize_file(scratch.path / "huge.cfg", std::uintmax_t{8} << 30);  // sparse: 8 GB that take no room
  // The link's target is relative and is looked up in the link's own folder, so the link points at
  // itself and opening it fails with too many levels of links.
  fs::create_symlink("loop.cfg", scratch.path / "loop.cfg");
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(in_scratch(arg, scratch));
  // The window's lines get past the display check and keep out of the player's settings.
  const std::string env = "SDL_VIDEODRIVER=dummy XDG_CONFIG_HOME=" + shell_quoted(scratch.path.string());
  // The raw runner is used because these cases bring their whole command line, some of them
  // without --headless.
  const Outcome run = run_kelpo_raw(scratch, args, env);
  EXPECT_EQ(run.status, 2);
  expect_one_line(run, in_scratch(GetParam().says, scratch));
  // A refusal belongs on standard error; standard output has to stay empty for whoever reads a
  // trace from it.
  EXPECT_EQ(run.out, "");
}

// /dev/zero gives bytes without end and opening a FIFO to read waits for a writer, so a program
// that simply read these files would hang instead of failing. That is why the expected messages
// name the kind of file. A file given to --replay is reported as a script as well. For missing
// files and link loops the system's own error text ends the line.
INSTANTIATE_TEST_SUITE_P(
    Files, NamedFileTest,
    ::testing::Values(
        BadLine{"script_a_directory", {"--headless", "--script", "{dir}/folder"}, "script '{dir}/folder': a folder, not a file"},
        BadLine{"script_without_end", {"--headless", "--script", "/dev/zero"}, "script '/dev/zero': a device, not a file"},
        BadLine{"script_missing", {"--headless", "--script", "{dir}/none.txt"},
                "cannot read script '{dir}/none.txt': No such file or directory"},
        BadLine{"replay_a_directory", {"--replay", "{dir}/folder"}, "script '{dir}/folder': a folder, not a file"},
        BadLine{"replay_without_end", {"--replay", "/dev/zero"}, "script '/dev/zero': a device, not a file"},
        BadLine{"config_a_directory", {"--headless", "--config", "{dir}/folder"}, "settings '{dir}/folder': a folder, not a file"},
        BadLine{"config_a_directory_for_the_window", {"--config", "{dir}/folder"}, "settings '{dir}/folder': a folder, not a file"},
        BadLine{"config_a_fifo", {"--headless", "--config", "{dir}/fifo"}, "settings '{dir}/fifo': a FIFO, not a file"},
        BadLine{"config_a_device", {"--headless", "--config", "/dev/zero"}, "settings '/dev/zero': a device, not a file"},
        BadLine{"config_too_large", {"--headless", "--config", "{dir}/huge.cfg"}, "settings '{dir}/huge.cfg': larger than 1 MB, more than a settings file holds"},
        BadLine{"config_a_link_loop", {"--headless", "--config", "{dir}/loop.cfg"},
                "cannot read settings '{dir}/loop.cfg': Too many levels of symbolic links"},
        BadLine{"config_missing", {"--headless", "--config", "{dir}/none.cfg"},
                "cannot read settings '{dir}/none.cfg': No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Script, AByteOrderMarkAtTheStartIsSkipped) {
  Scratch scratch;
  const Outcome run = run_kelpo(scratch, "\xEF\xBB\xBF@1 key enter\n@2 key down\n@3 key down\n@4 key enter\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.has("quit")) << run.trace;
}

// Output that fails while the game runs: one line and status 1, never a quiet 0.
struct LostOutput {
  const char* name;
  // Added after the arguments common to all cases, which already give --headless, the data and the
  // script.
  std::vector<std::string> args;
  std::string says;
};

void PrintTo(const LostOutput& c, std::ostream* out) { *out << c.name; }

class LostOutputTest : public ::testing::TestWithParam<LostOutput> {};

// Each case plays the same short game, which would end with status 0 if its output could be
// written. The status 1 therefore comes from the lost output alone.
TEST_P(LostOutputTest, EndsTheRunWithOneLineAndStatusOne) {
  Scratch scratch;
  // A shots directory whose menu.png is a link to a full disk: refused.
  fs::create_directories(scratch.path / "full");
  // Every write to /dev/full fails with "No space left on device", which gives a full disk without
  // filling one.
  fs::create_symlink("/dev/full", scratch.path / "full" / "menu.png");
  // The shot and the Enter share read 4. The shot is listed first, so that it is asked for in the
  // menu before the Enter on the third entry quits.
  write_text(scratch.path / "quit.txt", "@1 key enter\n@2 key down\n@3 key down\n@4 shot menu.png\n@4 key enter\n");
  std::vector<std::string> args{"--headless", "--data", run_dir().string(), "--script",
                                (scratch.path / "quit.txt").string()};
  for (const std::string& arg : GetParam().args) args.push_back(in_scratch(arg, scratch));
  const Outcome run = run_kelpo_raw(scratch, args);
  EXPECT_EQ(run.status, 1);
  expect_one_line(run, in_scratch(GetParam().says, scratch));
}

// The recording case sends its shots to the scratch directory, where menu.png can be written, so
// that the recording is the one output that fails. In the link case the shots directory itself is
// fine and the refusal is about the file inside it.
INSTANTIATE_TEST_SUITE_P(
    Outputs, LostOutputTest,
    ::testing::Values(LostOutput{"trace_on_a_full_disk", {"--trace", "/dev/full"}, "cannot write the trace '/dev/full': No space left"},
                      LostOutput{"recording_on_a_full_disk", {"--record", "/dev/full", "--shots", "{dir}"},
                                 "cannot write the recording '/dev/full': No space left"},
                      LostOutput{"shot_through_a_link_to_a_device", {"--shots", "{dir}/full"},
                                 "cannot write {dir}/full/menu.png: a link to a device, not to a file; not written through"},
                      LostOutput{"trace_in_a_missing_directory", {"--trace", "{dir}/none/trace.txt"},
                                 "cannot write {dir}/none/trace.txt: No such file or directory"},
                      LostOutput{"recording_into_a_directory", {"--record", "{dir}/full"},
                                 "cannot write {dir}/full: Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo::e2e

namespace kelpo::e2e {
namespace {

// A damaged stage file: the report on standard error says where in it.
struct DamagedStages {
  const char* name;
  std::string text;
  // The place in the file is part of the expected text: which line was in hand and, once a stage
  // has been started, which stage.
  std::string says;
};

void PrintTo(const DamagedStages& c, std::ostream* out) { *out << c.name; }

class DamagedStagesTest : public ::testing::TestWithParam<DamagedStages> {};

TEST_P(DamagedStagesTest, TheReportNamesTheLine) {
  Scratch scratch;
  // Works on a copy, because the stage file is overwritten and the other tests use the shipped
  // data.
  const fs::path data = scratch.data_copy();
  write_text(data / "ind" / "kelpo.stg", GetParam().text);
  // Enter leaves the intro and a second Enter takes the first menu entry, which starts a game and
  // so reads the stage file.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key enter\n", {"--data", data.string()});
  // The fault shows up while the game is running, hence 1 and not the 2 of a refused start.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStagesTest,
    ::testing::Values(
        DamagedStages{"empty", "", "Input past end of file: ind\\kelpo.stg (line 1 of the stage file)"},
        DamagedStages{"header_only", "NSTG\r\n", "Input past end of file: ind\\kelpo.stg (stage 1, line 1 of the stage file)"},
        DamagedStages{"long_line_before_the_header", std::string(40000, 'x') + "\r\nNSTG\r\n",
                      "String too long: ind\\kelpo.stg (line 1 of the stage file;"},
        DamagedStages{"long_line_in_a_stage", "NSTG\r\n1\r\n" + std::string(40000, 'x') + "\r\n",
                      "String too long: ind\\kelpo.stg (stage 1, line 3 of the stage file;"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo::e2e

namespace kelpo::e2e {
namespace {

// A data file that is there but may not be read is not "File not found": the
// report says why, on the screen and in the trace, and the run ends with 1.
TEST(DataFiles, OneThatMayNotBeReadIsPermissionDenied) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  // Takes away all permission bits but leaves the file in place, so a plain check that it exists
  // would still succeed.
  fs::permissions(data / "tiles" / "olim.bsv", fs::perms::none);
  // Root reads any file: the run is made as nobody then, from a copy of the
  // program in a folder open to it (the build's own may not be).
  fs::permissions(scratch.path, fs::perms::all);
  const fs::path program = scratch.path / "kelpo";
  fs::copy_file(run_dir() / "kelpo", program);
  // Goes in the place where other tests hand over environment settings, in front of the program.
  // It is empty for an ordinary user, who is already refused the file.
  const std::string as_nobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const fs::path trace = scratch.path / "trace.txt";
  // There is no script, so --until bounds the run: if the file could be read after all, the run
  // would end at tick 200 and not with the error's status 1.
  const Outcome run =
      run_kelpo_raw(scratch, {"--headless", "--data", data.string(), "--trace", trace.string(), "--until", "200"},
                    as_nobody, program);
  EXPECT_EQ(run.status, 1) << run.err;
  // The report uses the game's own spelling of the path, with a backslash, although the file was
  // locked under its host path.
  EXPECT_NE(run.err.find("Permission denied: tiles\\olim.bsv"), std::string::npos) << run.err;
  EXPECT_NE(read_text(trace).find("error message=\"Permission denied\" file=\"tiles\\olim.bsv\""), std::string::npos)
      << read_text(trace);
}

}  // namespace
}  // namespace kelpo::e2e
