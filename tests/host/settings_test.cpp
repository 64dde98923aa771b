// The settings file: what each line does, and what a bad one does (nothing).
#include "host/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "host/recording.h"
#include "host/screenshot.h"
#include "host/settings_file.h"
#include "platform/pc_fixture.h"
#include "stage/stage.h"

namespace kelpo {
namespace {

// One row of the table below. A bad line has to satisfy `holds` too: those rows pass `unchanged`,
// so a line that is reported and yet alters a compared setting still fails.
struct LineCase {
  const char* name;
  const char* line;
  // True expects an empty problem list, false expects exactly one problem.
  bool good;
  std::function<bool(const Settings&)> holds;  // what the settings say afterwards
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of `LineCase`. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

// The baseline for `unchanged`, built once and shared by the bad rows.
const Settings defaults = default_settings();

class SettingsLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SettingsLine, IsTakenOrReportedWithItsNumberAndIgnored) {
  const LineCase& c = GetParam();
  const ReadSettings read = parse_settings(std::string("# first line\n\n") + c.line + "\n");
  if (c.good) {
    // The streamed part runs only when the expectation fails, which means the list has an entry,
    // so `front()` is not called on an empty vector.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front().text;
  } else {
    // ASSERT ends the test here if the count is wrong; `front()` on an empty vector would be
    // undefined.
    ASSERT_EQ(read.problems.size(), 1U);
    EXPECT_EQ(read.problems.front().line, 3);
  }
  EXPECT_TRUE(c.holds(read.settings));
}

// Compares field by field with `defaults`, and only the fields named here count. The bad rows use
// it as their `holds`.
bool unchanged(const Settings& s) {
  return s.fullscreen == defaults.fullscreen && s.scale == defaults.scale && s.window_size == defaults.window_size &&
         s.scaling == defaults.scaling && s.keys == defaults.keys && s.pad_buttons == defaults.pad_buttons &&
         s.repeat_delay_ms == defaults.repeat_delay_ms && s.repeat_rate == defaults.repeat_rate &&
         s.screenshots == defaults.screenshots && s.language == defaults.language;
}

// Ranges are tested on both sides of their ends: a scale of 16 is taken and 17 is not, a repeat
// delay of 250 and 1000 is taken, 249 and 1001 are not. `scale = auto` is stored as 0, while a
// written `scale = 0` is refused. The lambda at the end makes each name part of its test's name,
// so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsLine,
    ::testing::Values(
        LineCase{"fullscreen_yes", "fullscreen = yes", true, [](const Settings& s) { return s.fullscreen; }},
        LineCase{"blanks_and_comment", "  fullscreen=yes   # big", true, [](const Settings& s) { return s.fullscreen; }},
        LineCase{"fullscreen_other_word", "fullscreen = maybe", false, unchanged},
        LineCase{"scale", "scale = 3", true, [](const Settings& s) { return s.scale == 3; }},
        LineCase{"scale_auto", "scale = auto", true, [](const Settings& s) { return s.scale == 0; }},
        LineCase{"scale_largest", "scale = 16", true, [](const Settings& s) { return s.scale == 16; }},
        LineCase{"scale_too_big", "scale = 17", false, unchanged},
        LineCase{"scale_zero", "scale = 0", false, unchanged},
        LineCase{"scale_not_a_number", "scale = 2x", false, unchanged},
        LineCase{"window_size", "window_size = 1280x960", true,
                 [](const Settings& s) { return s.window_size == WindowSize{1280, 960}; }},
        LineCase{"window_size_too_small", "window_size = 100x100", false, unchanged},
        LineCase{"smooth", "scaling = smooth", true, [](const Settings& s) { return s.scaling == ScalingMode::Smooth; }},
        LineCase{"scaling_unknown", "scaling = blurry", false, unchanged},
        LineCase{"key_letter", "key x = right", true, [](const Settings& s) { return s.keys.at("x") == key_right; }},
        LineCase{"key_name_words_joined", "key \t w = right", true,
                 [](const Settings& s) { return s.keys.at("w") == key_right; }},
        LineCase{"key_named", "key space = up", true, [](const Settings& s) { return s.keys.at("space") == key_up; }},
        LineCase{"key_to_character", "key w = w", true,
                 [](const Settings& s) { return s.keys.at("w") == Key{'w', 0}; }},
        LineCase{"key_unknown_host_key", "key hyper = up", false, unchanged},
        LineCase{"key_window_key", "key f12 = enter", false, unchanged},
        LineCase{"key_unknown_pc_key", "key x = jump", false, unchanged},
        LineCase{"pad_button", "pad x = up", true, [](const Settings& s) { return s.pad_buttons.at("x") == key_up; }},
        LineCase{"pad_unknown_button", "pad trigger = up", false, unchanged},
        LineCase{"repeat_delay", "repeat_delay = 250", true, [](const Settings& s) { return s.repeat_delay_ms == 250; }},
        LineCase{"repeat_delay_longest", "repeat_delay = 1000", true,
                 [](const Settings& s) { return s.repeat_delay_ms == 1000; }},
        LineCase{"repeat_delay_too_short", "repeat_delay = 249", false, unchanged},
        LineCase{"repeat_delay_too_long", "repeat_delay = 1001", false, unchanged},
        LineCase{"repeat_rate", "repeat_rate = 30", true, [](const Settings& s) { return s.repeat_rate == 30.0; }},
        LineCase{"repeat_rate_fraction", "repeat_rate = 2.5", true, [](const Settings& s) { return s.repeat_rate == 2.5; }},
        LineCase{"repeat_rate_too_slow", "repeat_rate = 1.9", false, unchanged},
        LineCase{"repeat_rate_too_fast", "repeat_rate = 30.1", false, unchanged},
        LineCase{"repeat_rate_negative", "repeat_rate = -5", false, unchanged},
        LineCase{"screenshots", "screenshots = ~/shots", true,
                 [](const Settings& s) { return s.screenshots == "~/shots"; }},
        LineCase{"keys_kept", "keys_while_moving = kept", true, [](const Settings& s) { return s.keys_kept; }},
        LineCase{"keys_dropped", "keys_while_moving = dropped", true, [](const Settings& s) { return !s.keys_kept; }},
        LineCase{"keys_bad", "keys_while_moving = sometimes", false, unchanged},
        LineCase{"language_en", "language = en", true, [](const Settings& s) { return s.language == Language::English; }},
        LineCase{"language_fr", "language = fr", true, [](const Settings& s) { return s.language == Language::French; }},
        LineCase{"language_other", "language = de", false, unchanged},
        LineCase{"unknown_setting", "volume = 11", false, unchanged},
        LineCase{"no_equals", "fullscreen", false, unchanged},
        LineCase{"no_name", "= yes", false, unchanged}),
    [](const auto& info) { return std::string(info.param.name); });

// The delay and the rate kept in the settings must convert to exactly the platform's own
// nanosecond constants, since EXPECT_EQ allows no rounding difference.
TEST(Settings, TheDefaultsLeaveTheGameAsItIs) {
  const Settings s = default_settings();
  EXPECT_EQ(typematic_delay_ns(s), repeat_delay_ns);
  EXPECT_EQ(typematic_period_ns(s), repeat_period_ns);
  // W A S D walk and jump besides the cursor keys; keypad Enter is Enter.
  for (const auto& [host, pc] : {std::pair{"w", key_up}, std::pair{"a", key_left}, std::pair{"s", key_down},
                                 std::pair{"d", key_right}, std::pair{"up", key_up}, std::pair{"kp_enter", key_enter}}) {
    // The last argument is what comes back for a host key without a mapping. No expected key is
    // '?', so a missing default binding fails here instead of passing by chance.
    EXPECT_EQ(mapped_key(s.keys, host, Key{'?', 0}), pc) << host;
  }
  // Nothing is bound to q, so the key passed in comes back. The parentheses around `Key{'q', 0}`
  // keep the macro from splitting it at the comma.
  EXPECT_EQ(mapped_key(s.keys, "q", Key{'q', 0}), (Key{'q', 0})) << "other keys type what they show";
  EXPECT_FALSE(s.keys_kept) << "keys typed during a move are dropped, as on the PC";
  EXPECT_EQ(s.language, Language::French) << "the notes speak the game's language";
}

// The names searched for are a sample of each kind of line: one `key` and one `pad` line stand for
// the rest of theirs.
TEST(Settings, TheWrittenFileReadsBackAsTheDefaultsWithACommentForEverySetting) {
  const std::string text = default_settings_text();
  const ReadSettings read = parse_settings(text);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.settings.keys, default_settings().keys);
  for (const char* name : {"fullscreen", "scale", "window_size", "scaling", "key up", "pad dpup", "repeat_delay",
                           "repeat_rate", "keys_while_moving", "language", "screenshots"}) {
    // The leading newline ties the match to the start of a line, so a name mentioned inside a
    // comment does not count, and the " =" keeps a longer name from matching a shorter one.
    const auto at = text.find("\n" + std::string(name) + " =");
    ASSERT_NE(at, std::string::npos) << name;
    // `at` is the newline ending the line above, so the search from `at - 1` finds the one before
    // that, and one further is the first character of the line above. In "# a\nscale = 2" `at` is
    // 3, nothing is found, and npos + 1 wraps to 0, the '#'. An empty line between comment and
    // setting fails.
    EXPECT_EQ(text[text.rfind('\n', at - 1) + 1], '#') << name << " has no comment above it";
  }
}

TEST(Settings, ALaterLineWinsAndBadLinesAreEachReported) {
  const ReadSettings read = parse_settings("scale = 2\nscale = nine\nscale = 4\r\nbogus\n");
  EXPECT_EQ(read.settings.scale, 4);
  ASSERT_EQ(read.problems.size(), 2U);
  EXPECT_EQ(read.problems[0].line, 2);
  EXPECT_EQ(read.problems[1].line, 4);
}

// One row for `with_setting`: the whole file before and after, compared byte for byte, so a lost
// blank, comment or line end shows.
struct WriteBack {
  const char* name;
  std::string text;
  std::string written;  // after fullscreen = yes
};

void PrintTo(const WriteBack& c, std::ostream* out) { *out << c.name; }

class SettingsWriteBackTest : public ::testing::TestWithParam<WriteBack> {};

// Each row sets the same name to the same value; only the text around it varies.
TEST_P(SettingsWriteBackTest, ChangesOnlyTheValue) {
  EXPECT_EQ(with_setting(GetParam().text, "fullscreen", "yes"), GetParam().written);
}

// When a name occurs twice, the last line is the one to change, because that is the one
// `parse_settings` lets win; it is rewritten even if its old value, such as "maybe", is not a
// valid one. A commented-out line is no setting, so a new line is appended, after first ending a
// last line that has no newline.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsWriteBackTest,
    ::testing::Values(
        WriteBack{"trailing_comment_kept", "# mine\nfullscreen = no  # as I like it\nscale = 2\n",
                  "# mine\nfullscreen = yes  # as I like it\nscale = 2\n"},
        WriteBack{"blanks_and_crlf_kept", "\tfullscreen\t=\tno \r\nscale = 2\r\n", "\tfullscreen\t=\tyes \r\nscale = 2\r\n"},
        WriteBack{"no_blanks", "fullscreen=no#x\n", "fullscreen=yes#x\n"},
        WriteBack{"empty_value", "fullscreen =   # fill me\n", "fullscreen = yes   # fill me\n"},
        WriteBack{"only_the_last_line_counts", "fullscreen = no # first\nfullscreen = maybe # last\n",
                  "fullscreen = no # first\nfullscreen = yes # last\n"},
        WriteBack{"commented_out_line_left", "# fullscreen = no\n", "# fullscreen = no\nfullscreen = yes\n"},
        WriteBack{"appended_after_a_last_line_without_end", "scale = 2", "scale = 2\nfullscreen = yes\n"},
        WriteBack{"appended_in_the_files_line_ends", "scale = 2\r\n", "scale = 2\r\nfullscreen = yes\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, AFirstRunWritesTheDefaultsAndAQuitRemembersTheWindow) {
  testing::ScratchDir scratch;
  // Neither directory exists yet, so writing the defaults has to create both.
  const auto path = scratch.path / "config" / "kelpo" / "kelpo.cfg";
  std::ostringstream warn;
  SettingsFile file = load_settings(path, true, warn);
  ASSERT_TRUE(std::filesystem::exists(path));
  remember_window(file, true, WindowSize{1000, 750}, warn);
  // A second load from disk shows that the window was written to the file and not just kept in
  // `file`. Its flag is false, as the file now exists.
  const SettingsFile again = load_settings(path, false, warn);
  EXPECT_TRUE(again.settings.fullscreen);
  EXPECT_EQ(again.settings.window_size, (WindowSize{1000, 750}));
  // The three calls share one stream, so this covers the first load, the write and the second
  // load.
  EXPECT_EQ(warn.str(), "");
}

// The good line above the bad one is still taken. The warning is compared whole, with program
// name, path, line number, permitted range and final newline.
TEST(SettingsFile, ABadLineIsReportedWithTheFileAndLine) {
  testing::ScratchDir scratch;
  scratch.write("kelpo.cfg", "fullscreen = yes\nrepeat_rate = 99\n");
  std::ostringstream warn;
  const SettingsFile file = load_settings(scratch.path / "kelpo.cfg", false, warn);
  EXPECT_TRUE(file.settings.fullscreen);
  EXPECT_EQ(warn.str(), "kelpo: " + (scratch.path / "kelpo.cfg").string() +
                            ":2: repeat_rate is 2 to 30 (a second), not '99'; line ignored\n");
}

TEST(Screenshot, BlocksAreWholeAndThePictureIsFourByThree) {
  // 320 x 5 by 200 x 6 is 1600 x 1200, exactly 4:3.
  EXPECT_EQ(screenshot_blocks(320, 200), (BlockSize{5, 6}));
  // 720 x 3 by 400 x 4 is 2160 x 1600, a ratio of 1.35: with whole blocks the shape can only come
  // close here.
  EXPECT_EQ(screenshot_blocks(720, 400), (BlockSize{3, 4}));
  RgbPicture two{2, 1, {0x111111, 0x222222}};
  // Each pixel becomes a block 3 wide and 2 high, so the row of 2 turns into two equal rows of 6,
  // stored row by row.
  const RgbPicture big = blown_up(two, {3, 2});
  EXPECT_EQ(big.width, 6);
  EXPECT_EQ(big.height, 2);
  EXPECT_EQ(big.pixels, (std::vector<std::uint32_t>{0x111111, 0x111111, 0x111111, 0x222222, 0x222222, 0x222222,
                                                    0x111111, 0x111111, 0x111111, 0x222222, 0x222222, 0x222222}));
}

// The header ends at the first line that is not a comment, so a later comment line must not
// disturb what was read.
TEST(Recording, TheHeaderTellsVersionAndDataAndAReplayElsewhereWarns) {
  const std::string header = recording_header("1.2", "00ff");
  const RecordingOrigin origin = recording_origin(header + "@1 key enter\n# not the header\n");
  EXPECT_EQ(origin.version, "1.2");
  EXPECT_EQ(origin.digest, "00ff");
  EXPECT_EQ(replay_warning(origin, "1.2", "00ff"), "");
  EXPECT_NE(replay_warning(origin, "1.3", "00ff").find("kelpo 1.2"), std::string::npos);
  EXPECT_NE(replay_warning(origin, "1.2", "abcd").find("other data"), std::string::npos);
  // Without a header there is nothing to compare, so even a version and digest that match nothing
  // give no warning.
  EXPECT_EQ(replay_warning(recording_origin("@1 key enter\n"), "9", "9"), "") << "an old recording says nothing";
}

TEST(Recording, TheHeaderTellsHowTheRunStartedAndReadsBack) {
  // The two starts differ in all three fields, so a field that is written or read as a constant
  // fails in at least one of them.
  for (const RecordingStart& start : {RecordingStart{1, "0123456789abcdef", false}, RecordingStart{13, "feed", true}}) {
    const RecordingOrigin origin = recording_origin(recording_header("1.2", "00ff", start) + "@1 key enter\n");
    EXPECT_EQ(origin.first_stage, start.first_stage);
    EXPECT_EQ(origin.stages_digest, start.stages_digest);
    EXPECT_EQ(origin.keys_kept, start.keys_kept);
  }
  const RecordingOrigin origin = recording_origin(recording_header("1.2", "00ff", {2, "feed", false}));
  EXPECT_EQ(replay_warning(origin, "1.2", "00ff", "feed"), "");
  const std::string other = replay_warning(origin, "1.2", "abcd", "beef");
  // The data digest takes in the stage file played, so another stage file by itself changes both
  // digests. The stage file's warning therefore stands in for the one about the data.
  EXPECT_EQ(other, "kelpo: warning: recorded with another stage file (feed, this one is beef); it may play differently\n")
      << "one line, though the data's digest differs too";
}

// The header's --stage is taken only as --stage takes it: 1 to the highest stage.
TEST(Recording, TheHeadersFirstStageIsOneThatAGameCanStartAt) {
  // "+2", " 2" and "2x" are forms that a lenient parser such as strtol would read as 2; here they
  // must leave the stage unset, as must numbers out of range.
  const struct {
    std::string given;
    std::optional<int> taken;
  } cases[] = {
      {"1", 1},
      {std::to_string(highest_stage), highest_stage},
      {std::to_string(highest_stage + 1), std::nullopt},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"+2", std::nullopt},
      {" 2", std::nullopt},
      {"2x", std::nullopt},
  };
  for (const auto& c : cases) {
    // The text is put in as it stands, so " 2" gives two blanks after --stage. No version line is
    // needed for the stage to be read.
    EXPECT_EQ(recording_origin("# --stage " + c.given + "\n@1 key enter\n").first_stage, c.taken) << c.given;
  }
}

// An editor that saves UTF-8 may start the file with a byte-order mark, or
// end its lines with CR LF: the header reads as the script reader reads it.
TEST(Recording, TheHeaderIsReadAsTheScriptReaderReadsIt) {
  const std::string header = recording_header("1.2", "00ff", {2, "feed", true});
  std::string crlf;
  // Both arms are strings so that the conditional has one type; each line feed gains a carriage
  // return and the other characters are copied.
  for (const char c : header) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // With the mark left in place the first line would not begin with '#', and a carriage return
  // left on a value would make it unequal to the one expected.
  for (const std::string& text : {"\xEF\xBB\xBF" + header, crlf}) {
    const RecordingOrigin origin = recording_origin(text + "@1 key enter\n");
    EXPECT_EQ(origin.version, "1.2");
    EXPECT_EQ(origin.first_stage, 2);
    EXPECT_EQ(origin.stages_digest, "feed");
    EXPECT_TRUE(origin.keys_kept);
  }
}

TEST(Recording, TheDigestFollowsTheFilesTheGameReadsOnly) {
  testing::ScratchDir scratch;
  const std::vector<std::string> names{"ind\\kelpo.stg", "tiles\\olim.bsv"};
  scratch.write("a/ind/kelpo.stg", "stages");
  scratch.write("b/IND/KELPO.STG", "stages");
  scratch.write("b/kelpo", "a program beside the data");
  scratch.write("b/tiles/stray.bsv", "a file the game never opens");
  // The names are given with backslashes in lower case, while b has its file in upper case.
  // Neither directory has the second listed file yet: a missing one is no error and counts alike
  // on both sides.
  EXPECT_EQ(data_digest(scratch.path / "a", names), data_digest(scratch.path / "b", names));
  scratch.write("b/tiles/olim.bsv", "a pose");
  EXPECT_NE(data_digest(scratch.path / "a", names), data_digest(scratch.path / "b", names));
  scratch.write("a/tiles/OLIM.BSV", "a pose");
  EXPECT_EQ(data_digest(scratch.path / "a", names), data_digest(scratch.path / "b", names));
  // On a case-sensitive file system b now has this file beside IND/KELPO.STG. The digest has to
  // change, so the one spelled as in `names` must count.
  scratch.write("b/ind/kelpo.stg", "other stages");
  EXPECT_NE(data_digest(scratch.path / "a", names), data_digest(scratch.path / "b", names));
}

// Played with --stages, the stage file in the digest is the one played.
TEST(Recording, TheDigestTakesTheStageFilePlayed) {
  testing::ScratchDir scratch;
  scratch.write("a/ind/kelpo.stg", "stages");
  scratch.write("a/palettes/kelpo.pal", "colours");
  scratch.write("b/ind/kelpo.stg", "mine");
  scratch.write("b/palettes/kelpo.pal", "colours");
  scratch.write("c/palettes/kelpo.pal", "colours");
  scratch.write("mine.stg", "mine");
  const std::vector<std::string> names{"ind\\kelpo.stg", "palettes\\kelpo.pal"};
  // mine.stg has the same content as b's own stage file, so putting it in place of a's must give
  // b's digest, whatever path it was read from.
  EXPECT_EQ(data_digest(scratch.path / "a", names, scratch.path / "mine.stg"), data_digest(scratch.path / "b", names));
  // c has no stage file of its own, and the given one fills the gap just as it replaces a's.
  EXPECT_EQ(data_digest(scratch.path / "c", names, scratch.path / "mine.stg"), data_digest(scratch.path / "b", names));
  // Guards against the third argument being ignored: a's digest with it and without it must
  // differ.
  EXPECT_NE(data_digest(scratch.path / "a", names, scratch.path / "mine.stg"), data_digest(scratch.path / "a", names));
}

// Recordings already made carry these digests: the names' bytes in it
// (lower case, forward slashes) and the name a stage file given with
// --stages counts under must never move.
TEST(Recording, TheDigestKeepsItsBytes) {
  testing::ScratchDir scratch;
  scratch.write("a/IND/Kelpo.STG", "stages");
  scratch.write("a/Palettes/KELPO.PAL", "colours");
  scratch.write("b/palettes/kelpo.pal", "colours");
  scratch.write("mine.stg", "mine");
  const std::vector<std::string> names{"ind\\kelpo.stg", "palettes\\kelpo.pal"};
  // The tests above compare two digests from the same run, so a change to the hashing or the name
  // bytes would move both sides alike and go unnoticed. Only fixed values catch it. The mixed case
  // on disk shows that the lowered names are hashed, not the spelling found.
  EXPECT_EQ(data_digest(scratch.path / "a", names), "4cc90771fdaf2452");
  // b has no stage file, so this pins the digest for one that comes from outside the data
  // directory.
  EXPECT_EQ(data_digest(scratch.path / "b", names, scratch.path / "mine.stg"), "9f10ede45c6063d8");
}

}  // namespace
}  // namespace kelpo
