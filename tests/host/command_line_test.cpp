// The command line's refusals: which one is named when several apply, and
// which options go with which way of running.
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelpo {
namespace {

Options parsed(const std::vector<std::string_view>& args) { return parse_options(args); }

// Gives the message of the UsageError, or "" when the line is accepted; any other exception goes
// on to fail the test.
std::string refusal(const std::vector<std::string_view>& args) {
  try {
    parse_options(args);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

struct Refused {
  const char* name;
  // These are views, not copies. They stay valid because every case below is built from string
  // literals, which live as long as the program.
  std::vector<std::string_view> args;
  const char* says;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RefusedLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedLine, NamesTheFirstThingWrong) { EXPECT_EQ(refusal(GetParam().args), GetParam().says); }

// The cases fix two stages of checking. Arguments are read from left to right, and the first bad
// one is named: "--stage 0" is refused before the later "--bogus" is looked at. Which options go
// together is judged only after that, so "--until x" is a bad number although --headless is
// missing too. In this second stage the order is the parser's own, not the line's: --script is
// named although --shots comes first.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    ::testing::Values(
        Refused{"unknown_before_a_missing_value", {"--bogus", "--data"}, "unknown option '--bogus'"},
        Refused{"a_value_missing_at_the_end", {"--headless", "--data"}, "--data needs a value"},
        Refused{"a_range_before_a_later_unknown", {"--stage", "0", "--bogus"}, "--stage out of range: '0' (1 to 32767)"},
        Refused{"scale_past_its_range", {"--scale", "17"}, "--scale out of range: '17' (1 to 16)"},
        Refused{"start_tick_at_midnight", {"--headless", "--start-tick", "1573040"},
                "--start-tick out of range: '1573040' (0 to 1573039)"},
        Refused{"until_below_zero", {"--headless", "--until", "-0.5"},
                "--until out of range: '-0.5' (0 to 1000000000 ticks)"},
        Refused{"a_value_is_read_before_what_goes_with_what", {"--until", "x"}, "bad number for --until: 'x'"},
        Refused{"fullscreen_headless", {"--headless", "--fullscreen"},
                "--fullscreen, --scale and --replay are for the window, not --headless"},
        Refused{"replay_headless", {"--replay", "r", "--headless"},
                "--fullscreen, --scale and --replay are for the window, not --headless"},
        Refused{"record_with_replay", {"--record", "a", "--replay", "b"}, "--record and --replay do not go together"},
        Refused{"record_and_replay_before_headless_options", {"--until", "5", "--record", "a", "--replay", "b"},
                "--record and --replay do not go together"},
        Refused{"script_before_shots", {"--shots", "d", "--script", "s"}, "--script needs --headless"},
        Refused{"until_in_the_window", {"--until", "5"}, "--until needs --headless"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help and version lift the rules on what goes with what, which would otherwise refuse these
// lines: --until without --headless, for one. They do not lift the reading of values, so "--scale
// 0" is still an error beside --help.
TEST(CommandLine, HelpAndVersionAreShownWhateverGoesWithThem) {
  EXPECT_TRUE(parsed({"--until", "5", "--help"}).help);
  EXPECT_TRUE(parsed({"-h", "--headless", "--fullscreen"}).help);
  EXPECT_TRUE(parsed({"--record", "a", "--replay", "b", "--version"}).version);
  EXPECT_EQ(refusal({"--help", "--scale", "0"}), "--scale out of range: '0' (1 to 16)") << "values are still read";
}

// Two lines are needed because --fullscreen, --scale and --replay are refused with --headless, and
// --replay with --record. Several values sit at the end of their range, 32767, 1573039 and 16, to
// show that the limit itself is accepted; one more is refused for the start tick and the scale in
// the cases above.
TEST(CommandLine, TakesEachOptionsValue) {
  const Options headless = parsed({"--headless", "--data", "d", "--stages", "s.stg", "--config", "c", "--stage", "32767",
                                   "--script", "k", "--trace", "-", "--shots", "o", "--start-tick", "1573039",
                                   "--until", "0.5", "--record", "r"});
  EXPECT_TRUE(headless.headless);
  EXPECT_EQ(headless.data, std::filesystem::path("d"));
  EXPECT_EQ(headless.stages_file, std::filesystem::path("s.stg"));
  EXPECT_EQ(headless.config, std::filesystem::path("c"));
  EXPECT_EQ(headless.first_stage, 32767);
  EXPECT_EQ(headless.script, "k");
  EXPECT_EQ(headless.trace, "-");
  EXPECT_EQ(headless.shots, "o");
  EXPECT_EQ(headless.start_tick, 1573039U);
  // 0.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(headless.until, 0.5);
  EXPECT_EQ(headless.record, "r");

  const Options window = parsed({"--fullscreen", "--scale", "16", "--replay", "p"});
  EXPECT_FALSE(window.headless);
  EXPECT_TRUE(window.fullscreen);
  EXPECT_EQ(window.scale, 16);
  EXPECT_EQ(window.replay, "p");
  EXPECT_EQ(window.first_stage, 1) << "the default";
}

}  // namespace
}  // namespace kelpo
