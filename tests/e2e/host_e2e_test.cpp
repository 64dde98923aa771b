// The program on a player's machine: no display, data found or not, the version.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/e2e_run.h"

namespace kelpo::e2e {
namespace {

// Counts newline characters, not pieces of text: "a\nb" gives 1 and "a" gives 0. A check for 1
// therefore also demands that the message ends its line.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// The parameter is shell text, either empty or one NAME=value assignment, that goes at the end of
// the env command in front of the program.
class NoDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(NoDisplay, TheWindowRefusesAtOnceWithOneLinePointingToHeadless) {
  Scratch scratch;
  // A runtime folder without a Wayland socket, and no X display (or one that does not answer).
  const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" +
                          shell_quoted(scratch.path.string()) + " " + GetParam();
  // GetParam() comes after the -u options in env, so the case's own DISPLAY or WAYLAND_DISPLAY is
  // set again after the inherited one is removed. With the empty parameter both stay unset.
  const Outcome run = run_kelpo_raw(scratch, {"--data", run_dir().string(), "--config",
                                              (scratch.path / "kelpo.cfg").string()}, env);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(lines(run.err), 1U) << run.err;
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
  // The parameter is a const char*, so it is wrapped in std::string to compare the characters and
  // not the pointers.
  if (std::string(GetParam()) == "DISPLAY=:4711") {
    EXPECT_NE(run.err.find("cannot open the display :4711: no X server answers"), std::string::npos) << run.err;
  }
  // rfind with position 0 can match only at the start, which makes this a prefix test that does
  // not depend on the socket path.
  if (std::string(GetParam()).rfind("WAYLAND_DISPLAY", 0) == 0) {
    EXPECT_NE(run.err.find("kelpo needs an X server or XWayland; install XWayland"), std::string::npos) << run.err;
  }
  EXPECT_EQ(run.out, "");
}

// No display at all, an X display that does not answer, and a Wayland
// session (that kelpo's window cannot use) without XWayland.
INSTANTIATE_TEST_SUITE_P(Displays, NoDisplay, ::testing::Values("", "DISPLAY=:4711", "WAYLAND_DISPLAY=/tmp/kelpo-no-such-wayland-socket"),
                         [](const auto& info) {
                           // The parameters hold '=', ':' and '/', which GoogleTest does not
                           // accept in test names, so the name comes from the index. A value added
                           // to or moved in the list above needs the same change here.
                           return info.index == 0 ? "none" : info.index == 1 ? "not_answering" : "wayland_without_x";
                         });

TEST(NoDisplay, HeadlessNeedsNone) {
  Scratch scratch;
  const Outcome run = run_kelpo_raw(
      scratch, {"--headless", "--data", run_dir().string(), "--until", "5", "--trace", "-"}, "env -u DISPLAY");
  EXPECT_EQ(run.status, 0) << run.err;
  // Drops everything up to the first space and compares all the rest, so a second trace line would
  // fail the test. Were there no space, npos + 1 wraps to 0 and the whole text is compared.
  EXPECT_EQ(run.out.substr(run.out.find(' ') + 1), "screen mode=text\n");
}

#ifdef KELPO_HANDS_WINDOWS
// kelpo opens no window itself: without its window program
// beside it, a window's run says so and where it looked, whatever the display.
TEST(WindowProgram, MissingItIsOneLineNamingIt) {
  Scratch scratch;
  const fs::path program = scratch.path / "bin" / "kelpo";
  fs::create_directories(program.parent_path());
  // Only the executable is copied, so its new folder holds no window program and the lookup beside
  // it has to fail.
  fs::copy_file(run_dir() / "kelpo", program);
  const Outcome run = run_kelpo_raw(scratch, {"--data", run_dir().string()}, "env -u DISPLAY", program);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines(run.err), 1U) << run.err;
  // The expected path is the resolved one, so a temporary folder reached through a link still
  // matches. fs::canonical throws for a path that does not exist, which is why the parent is
  // resolved first and the missing name added after.
  EXPECT_EQ(run.err, "kelpo: cannot open a window: " + (fs::canonical(program.parent_path()) / "kelpo-windowed").string() +
                         ": No such file or directory\n");
  EXPECT_EQ(run.out, "");
}
#endif

TEST(DataFolder, WithoutDataTheProgramFindsTheFilesBesideIt) {
  Scratch scratch;  // the current directory holds nothing
  // The cd makes the empty scratch folder the current one. With no --data either, the run can only
  // succeed by finding the files somewhere other than the current folder.
  const Outcome run = run_kelpo_raw(scratch, {"--headless", "--until", "5", "--trace", "-"},
                                    "cd " + shell_quoted(scratch.path.string()) + " &&");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(DataFolder, NoFolderWithTheFilesIsOneLineNamingWhereItLookedAndTheOption) {
  Scratch scratch;
  const fs::path program = scratch.path / "bin" / "kelpo";
  fs::create_directories(program.parent_path());
  // The program moves to a folder without data while the current folder is the scratch folder
  // above it, so neither place has the files.
  fs::copy_file(run_dir() / "kelpo", program);
  const Outcome run = run_kelpo_raw(scratch, {"--headless", "--trace", "-"},
                                    "cd " + shell_quoted(scratch.path.string()) + " &&", program);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines(run.err), 1U) << run.err;
  // The first is the current folder, the second the program's own. Both must be named in the
  // single line of the message.
  for (const fs::path& folder : {scratch.path, scratch.path / "bin"}) {
    EXPECT_NE(run.err.find(fs::canonical(folder).string()), std::string::npos) << run.err;
  }
  EXPECT_NE(run.err.find("--data"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << "the game does not start";
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// Holding a key for two seconds in the menu, the recording lists every key
// that entered the keyboard buffer, repeats included.
struct HeldKeyCase {
  // Becomes the end of the test's name, so it must be unique in the list and made of letters,
  // digits and underscores.
  const char* name;
  // An empty string is not the same as nullptr: it writes an empty file and passes it with
  // --config, which gives the default settings, where d is typed as right.
  const char* config;  // nullptr: no --config
  const char* held;    // the script's key name
  const char* typed;   // what the recording shows
  int keys;            // how many entered
  const char* warning;  // on standard error ("" for none)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeldKeyCase. Without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const HeldKeyCase& c, std::ostream* out) { *out << c.name; }

class HeldKey : public ::testing::TestWithParam<HeldKeyCase> {};

TEST_P(HeldKey, TheKeyMapAndRepeatReachTheEmulatedKeyboard) {
  const HeldKeyCase& c = GetParam();
  Scratch scratch;
  const fs::path recording = scratch.path / "recording.txt";
  std::vector<std::string> more{"--record", recording.string()};
  if (c.config != nullptr) {
    write_text(scratch.path / "kelpo.cfg", c.config);
    more.insert(more.end(), {"--config", (scratch.path / "kelpo.cfg").string()});
  }
  const std::string held = c.held;
  // The key is down for 136.4 - 100 = 36.4 script units. At the PC timer's 18.2 ticks a second
  // that is the two seconds the expected counts are worked out from.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n100 down " + held + "\n136.4 up " + held + "\n", more);
  ASSERT_EQ(run.status, 0) << run.err;
  if (std::string(c.warning).empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    // Only a part of the message is looked for, because the path in front of the file name changes
    // with the scratch folder.
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
  }
  const std::string keys = read_text(recording);
  // The text searched for starts with a space and ends with a newline, so it matches a whole key
  // name and not the beginning of a longer one. One key more or less is accepted, as a repeat can
  // fall right at the release.
  EXPECT_NEAR(static_cast<double>(count_of(keys, " key " + std::string(c.typed) + "\n")), c.keys, 1.0) << keys;
}

// Each count is the press, the first repeat and the repeats in the time left of the two seconds.
// By default that is 1 + 1 + 1.5 s * 10.9 = 18, and with the quicker settings 1 + 1 + 1.75 s * 20
// = 37. With the slower ones repeats come at 1.0 and 1.5 s, making 3; the one due at 2.0 s meets
// the release, and the tolerance covers it.
INSTANTIATE_TEST_SUITE_P(
    Keys, HeldKey,
    ::testing::Values(
        // The PC's own repeat: the first after 500 ms, then 10.9 a second.
        HeldKeyCase{"no_settings_no_map", nullptr, "x", "x", 18, ""},
        HeldKeyCase{"default_settings_map_wasd", "", "d", "right", 18, ""},
        HeldKeyCase{"mapped_key", "key x = right\n", "x", "right", 18, ""},
        HeldKeyCase{"quicker_repeat", "repeat_delay = 250\nrepeat_rate = 20\n", "right", "right", 37, ""},
        HeldKeyCase{"slower_repeat", "repeat_delay = 1000\nrepeat_rate = 2\n", "right", "right", 3, ""},
        HeldKeyCase{"bad_line_keeps_the_default", "repeat_rate = 99\n", "right", "right", 18, "kelpo.cfg:1: repeat_rate"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, TheWindowPlaysARecordingToTheHeadlessTrace) {
  Scratch scratch;
  const fs::path recording = scratch.path / "recording.txt";
  const Outcome played = run_kelpo(scratch,
                                   "20 key enter\n60 key enter\n160 down right\n175 up right\n185 key up\n"
                                   "210 key esc\n270 quit\n",
                                   {"--record", recording.string()});
  ASSERT_EQ(played.status, 0) << played.err;
  // Stops here unless a game was really started and left, since two traces that never got past the
  // menu would also be equal.
  ASSERT_TRUE(played.has("game-over reason=esc")) << played.trace;

  // One scratch folder: each run writes its own files there.
  const Outcome replayed = run_kelpo(scratch, read_text(recording));
  // The recording's text was handed over as the script, so a recording must also be valid as a
  // script. The trace of this run is what the window's is measured against.
  ASSERT_EQ(replayed.status, 0) << replayed.err;

  const fs::path trace = scratch.path / "window-trace.txt";
  const Outcome shown = run_kelpo_raw(scratch,
                                      {"--data", run_dir().string(), "--config", (scratch.path / "kelpo.cfg").string(),
                                       "--replay", recording.string(), "--trace", trace.string()},
                                      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "") << "the same kelpo and data: no warning";
  // Only the trace is filled in, so that events() can split a trace read from a file in the same
  // way as that of a run.
  Outcome in_window;
  in_window.trace = read_text(trace);
  EXPECT_EQ(in_window.events(), replayed.events());
}

TEST(Replay, OtherDataWarnsAndGoesOn) {
  Scratch scratch;
  const fs::path recording = scratch.path / "recording.txt";
  // A recording written by hand whose two header lines name another version and other data. Each
  // must bring its own warning, and the run must still play to its quit and end with status 0.
  write_text(recording, "# kelpo 0.0 recording\n# data 0000000000000000\n@1 quit\n");
  const Outcome shown = run_kelpo_raw(scratch,
                                      {"--data", run_dir().string(), "--config", (scratch.path / "kelpo.cfg").string(),
                                       "--replay", recording.string()},
                                      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.err.find("recorded by kelpo 0.0"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("other data files"), std::string::npos) << shown.err;
}

TEST(Replay, StartsWhereTheRecordingStartedAndSaysSoWhenTheStageFileDiffers) {
  Scratch scratch;
  const fs::path recording = scratch.path / "recording.txt";
  const Outcome played = run_kelpo(scratch, "20 key enter\n60 key enter\n160 key right\n180 quit\n",
                                   {"--stage", "2", "--record", recording.string()});
  ASSERT_EQ(played.status, 0) << played.err;
  ASSERT_TRUE(played.has("stage n=2 x=0 y=160")) << played.trace;
  // Holds the whole recording, keys included, not just its header. The later steps rely on that
  // when they save it again and when they cut it.
  const std::string header = read_text(recording);
  // The newlines around the text make it match a complete line. The stages line below is matched
  // by its beginning only, as its value depends on the stage file.
  EXPECT_NE(header.find("\n# --stage 2\n"), std::string::npos) << header;
  EXPECT_NE(header.find("\n# stages "), std::string::npos) << header;

  const fs::path trace = scratch.path / "window-trace.txt";
  const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_STATE_HOME=" + shell_quoted(scratch.path.string());
  const Outcome shown = run_kelpo_raw(scratch,
                                      {"--data", run_dir().string(), "--config", (scratch.path / "kelpo.cfg").string(),
                                       "--replay", recording.string(), "--trace", trace.string()},
                                      env);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  Outcome in_window;
  in_window.trace = read_text(trace);
  // The window run is compared with the run that made the recording, which got --stage 2 on its
  // command line. Equal events mean the stage was taken from the recording.
  EXPECT_EQ(in_window.events(), played.events()) << "no --stage given: the recording's";

  // Saved again by an editor that starts UTF-8 with a byte-order mark: the same stage.
  const fs::path marked = scratch.path / "marked.txt";
  write_text(marked, "\xEF\xBB\xBF" + header);
  const Outcome shown_marked = run_kelpo_raw(
      scratch, {"--data", run_dir().string(), "--config", (scratch.path / "kelpo.cfg").string(), "--replay",
                marked.string(), "--trace", trace.string()},
      env);
  ASSERT_EQ(shown_marked.status, 0) << shown_marked.err;
  EXPECT_EQ(shown_marked.err, "");
  in_window.trace = read_text(trace);
  EXPECT_EQ(in_window.events(), played.events()) << "the marked recording starts at its stage 2 too";

  const fs::path data = scratch.data_copy();
  // The added line end changes the bytes of the stage file. It is done in a copy because the run
  // directory serves the other tests too.
  write_text(data / "ind" / "kelpo.stg", read_text(data / "ind" / "kelpo.stg") + "\r\n");
  const fs::path header_only = scratch.path / "header.txt";
  // Keeps the text up to and including the newline before the first line that starts with '@',
  // then ends at once. For "# a\n@5 x" the match is at 3, and the first 4 characters, "# a\n", are
  // kept.
  write_text(header_only, header.substr(0, header.find("\n@") + 1) + "@1 quit\n");
  const Outcome elsewhere = run_kelpo_raw(scratch,
                                          {"--data", data.string(), "--config", (scratch.path / "kelpo.cfg").string(),
                                           "--replay", header_only.string()},
                                          env);
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  // Exactly one line: the changed stage file must not bring a second warning about other data as
  // well.
  EXPECT_EQ(lines(elsewhere.err), 1U) << elsewhere.err;
  EXPECT_NE(elsewhere.err.find("another stage file"), std::string::npos) << elsewhere.err;
}

// Right, and Right again while he walks: dropped as on the PC, or kept.
TEST(KeysWhileMoving, KeptMakesTheKeyTypedDuringAWalkTheNextOne) {
  Scratch scratch;
  // The second Right comes half a unit after the first, while the walk it started is still going
  // on. The quit is late enough for a kept key to be walked as well.
  const std::string script = "20 key enter\n60 key enter\n160 key right\n160.5 key right\n200 quit\n";
  const auto walked = [](const Outcome& run) {
    int walks = 0;
    // An event counts when it begins with "hero x=", so the same text further along in an event is
    // not taken for a walk.
    for (const std::string& event : run.events()) walks += event.rfind("hero x=", 0) == 0 ? 1 : 0;
    return walks;
  };
  write_text(scratch.path / "dropped.cfg", "keys_while_moving = dropped\n");
  write_text(scratch.path / "kept.cfg", "keys_while_moving = kept\n");
  const Outcome plain = run_kelpo(scratch, script);
  const Outcome dropped = run_kelpo(scratch, script, {"--config", (scratch.path / "dropped.cfg").string()});
  const fs::path recording = scratch.path / "kept.txt";
  const Outcome kept =
      run_kelpo(scratch, script, {"--config", (scratch.path / "kept.cfg").string(), "--record", recording.string()});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(dropped.trace, plain.trace) << "dropped is the default";
  EXPECT_EQ(walked(plain), 2) << plain.trace;  // the first pass, then one walk
  EXPECT_EQ(walked(kept), 3) << kept.trace;
  // The same keys give two walks or three depending on this setting, so a recording has to carry
  // it to be played back alike.
  EXPECT_NE(read_text(recording).find("\n# keys_while_moving = kept\n"), std::string::npos);
}

// No HOME and a user the user database does not know: nothing is kept,
// nothing lands in the current folder, and the window says so once.
TEST(NoHome, SettingsAndProgressAreNotKeptAndItIsSaidOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user with no entry in the user database";
  Scratch scratch;
  // The program runs as a user who does not own this folder. Opening it to everyone lets that user
  // read the script, and it means that files missing afterwards were not merely stopped by
  // permissions.
  fs::permissions(scratch.path, fs::perms::all);
  write_text(scratch.path / "quit.txt", "@1 key enter\n@2 key enter\n@3 quit\n");
  // The order matters: cd and env still run as root, and setpriv changes the user last, just
  // before the program starts.
  const std::string env = "cd " + shell_quoted(scratch.path.string()) +
                          " && env -u HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_PICTURES_DIR "
                          "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy setpriv --reuid=54321 --regid=54321 --clear-groups";
  const Outcome run =
      run_kelpo_raw(scratch, {"--data", run_dir().string(), "--replay", (scratch.path / "quit.txt").string()}, env);
  EXPECT_EQ(run.status, 0) << run.err;
  // Compared as a whole, so saying it twice or adding another warning fails the test.
  EXPECT_EQ(run.err,
            "kelpo: no home folder (HOME is not set and the user database has none): settings and progress not kept\n");
  // These are the usual places below a home folder. An empty home used as a path prefix would have
  // put them in the current folder, which is this one.
  EXPECT_FALSE(fs::exists(scratch.path / ".config"));
  EXPECT_FALSE(fs::exists(scratch.path / ".local"));
}

TEST(SettingsFile, TheFirstWindowRunWritesItAndALaterOneReportsABadLine) {
  Scratch scratch;
  write_text(scratch.path / "quit.txt", "@1 quit\n");
  const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" +
                          shell_quoted((scratch.path / "config").string()) +
                          " XDG_STATE_HOME=" + shell_quoted((scratch.path / "state").string());
  // Both runs get the same arguments and environment, so only the edited settings file can make
  // the second one differ.
  const std::vector<std::string> args{"--data", run_dir().string(), "--replay", (scratch.path / "quit.txt").string()};
  const Outcome first = run_kelpo_raw(scratch, args, env);
  ASSERT_EQ(first.status, 0) << first.err;
  const fs::path settings = scratch.path / "config" / "kelpo" / "kelpo.cfg";
  const std::string text = read_text(settings);
  // The newline on each side makes this a complete line, so a commented-out setting or a longer
  // number does not match.
  EXPECT_NE(text.find("\nrepeat_delay = 500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nkey w = up\n"), std::string::npos) << text;

  write_text(settings, text + "scaling = blurry\n");
  const Outcome second = run_kelpo_raw(scratch, args, env);
  EXPECT_EQ(second.status, 0) << second.err;
  const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  EXPECT_EQ(second.err, "kelpo: " + settings.string() + ":" + std::to_string(line) +
                            ": scaling is sharp or smooth, not 'blurry'; line ignored\n");
  EXPECT_EQ(read_text(settings), text + "scaling = blurry\n") << "the player's file is left as it was";
}

TEST(SettingsFile, TheUsualFileThatIsNoFileGivesOneLineAndTheDefaultsAndIsLeftAlone) {
  Scratch scratch;
  write_text(scratch.path / "quit.txt", "@1 quit\n");
  const fs::path settings = scratch.path / "config" / "kelpo" / "kelpo.cfg";
  // Makes kelpo.cfg itself a folder, at the very path where the settings file is expected.
  fs::create_directories(settings);
  const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" +
                          shell_quoted((scratch.path / "config").string());
  const Outcome run = run_kelpo_raw(
      scratch, {"--data", run_dir().string(), "--fullscreen", "--replay", (scratch.path / "quit.txt").string()}, env);
  // At its usual place a folder costs only the settings and the game still runs. The same folder
  // named with --config is refused with status 2 in the hostile files test.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "kelpo: settings '" + settings.string() + "': a folder, not a file; playing with the default settings\n");
  EXPECT_TRUE(fs::is_directory(settings));
  EXPECT_TRUE(fs::is_empty(settings)) << "nothing written into it or beside it";
}

TEST(CommandLine, VersionIsOneLine) {
  Scratch scratch;
  const Outcome run = run_kelpo_raw(scratch, {"--version"});
  EXPECT_EQ(run.status, 0);
  // Only the beginning is checked, so the test holds whatever the version number is.
  EXPECT_EQ(run.out.rfind("kelpo ", 0), 0U) << run.out;
  EXPECT_EQ(lines(run.out), 1U);
}

}  // namespace
}  // namespace kelpo::e2e
