// The command line's refusals: which one is named when several apply, and
// which options go with which way of running.
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/settings.h"
#include "stage/stage.h"

namespace kelpo {
namespace {

// Lets a test pass a plain brace list. An unexpected UsageError isn't caught here, so it fails the
// test that called it.
Options parsed(const std::vector<std::string_view>& args) { return parse_options(args); }

// Gives the message of the refusal, or "" when the line is accepted, so an accepted line can't
// match a case that expects words.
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
  // Owned strings, not views, because some cases build their arguments from temporaries such as
  // std::to_string(max_scale + 1), which a view would outlive.
  std::vector<std::string> args;
  std::string says;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RefusedLine : public ::testing::TestWithParam<Refused> {};

// Words are read from left to right and the first bad one is named: "--stage 0 --bogus" complains
// about the stage. What goes with what is checked only after all the values are read, so "--until
// x" is a bad number and not a missing --headless.
TEST_P(RefusedLine, NamesTheFirstThingWrong) {
  // The views point into the strings held by the test's parameter, which stay alive for the whole
  // call.
  const std::vector<std::string_view> args(GetParam().args.begin(), GetParam().args.end());
  // The match is exact, so it also fixes how an argument is quoted back: control bytes appear as
  // \x1b, and an over-long one is cut after 200 characters ("--" and 198 x's) and marked with an
  // ellipsis.
  EXPECT_EQ(refusal(args), GetParam().says);
}

// Built from the program's own limits, so the cases follow when these change. A number too large
// to be read at all, such as 99999999999, is refused without this suffix.
const std::string stage_range = " (1 to " + std::to_string(highest_stage) + ")";
const std::string scale_range = " (1 to " + std::to_string(max_scale) + ")";

// Every refusal of the command line itself; the program prints it as one
// line and ends with status 2 (the end-to-end tests run one of them).
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    ::testing::Values(
        Refused{"unknown_option", {"--bogus"}, "unknown option '--bogus'"},
        Refused{"stray_argument", {"game"}, "unknown option 'game'"},
        Refused{"unknown_before_a_missing_value", {"--bogus", "--data"}, "unknown option '--bogus'"},
        Refused{"a_value_missing_at_the_end", {"--headless", "--data"}, "--data needs a value"},
        Refused{"a_range_before_a_later_unknown", {"--stage", "0", "--bogus"}, "--stage out of range: '0'" + stage_range},
        Refused{"stage_past_the_highest", {"--stage", std::to_string(highest_stage + 1)},
                "--stage out of range: '" + std::to_string(highest_stage + 1) + "'" + stage_range},
        Refused{"stage_past_int", {"--headless", "--stage", "99999999999"}, "--stage out of range: '99999999999'"},
        Refused{"stage_with_a_plus", {"--stage", "+2"}, "bad number for --stage: '+2'"},
        Refused{"stage_with_a_blank", {"--stage", " 2"}, "bad number for --stage: ' 2'"},
        Refused{"scale_past_its_range", {"--scale", std::to_string(max_scale + 1)},
                "--scale out of range: '" + std::to_string(max_scale + 1) + "'" + scale_range},
        Refused{"scale_zero", {"--scale", "0"}, "--scale out of range: '0'" + scale_range},
        Refused{"scale_negative", {"--scale", "-1"}, "--scale out of range: '-1'" + scale_range},
        Refused{"scale_past_int", {"--scale", "99999999999"}, "--scale out of range: '99999999999'"},
        Refused{"scale_not_a_number", {"--scale", "big"}, "bad number for --scale: 'big'"},
        Refused{"start_tick_at_midnight", {"--headless", "--start-tick", "1573040"},
                "--start-tick out of range: '1573040' (0 to 1573039)"},
        Refused{"start_tick_past_the_counter", {"--headless", "--start-tick", "99999999999"},
                "--start-tick out of range: '99999999999'"},
        Refused{"start_tick_negative", {"--headless", "--start-tick", "-1"}, "bad number for --start-tick: '-1'"},
        Refused{"until_below_zero", {"--headless", "--until", "-0.5"},
                "--until out of range: '-0.5' (0 to 1000000000 ticks)"},
        Refused{"until_not_a_number", {"--headless", "--until", "nan"}, "--until is not a number: 'nan'"},
        Refused{"until_infinite", {"--headless", "--until", "inf"}, "--until is infinite: 'inf'"},
        Refused{"until_past_the_range", {"--headless", "--until", "1e40"},
                "--until out of range: '1e40' (0 to 1000000000 ticks)"},
        Refused{"until_past_any_double", {"--headless", "--until", "1e999"}, "--until out of range: '1e999'"},
        Refused{"a_value_is_read_before_what_goes_with_what", {"--until", "x"}, "bad number for --until: 'x'"},
        Refused{"fullscreen_headless", {"--headless", "--fullscreen"},
                "--fullscreen, --scale and --replay are for the window, not --headless"},
        Refused{"scale_headless", {"--headless", "--scale", "2"},
                "--fullscreen, --scale and --replay are for the window, not --headless"},
        Refused{"replay_headless", {"--replay", "r", "--headless"},
                "--fullscreen, --scale and --replay are for the window, not --headless"},
        Refused{"record_with_replay", {"--record", "a", "--replay", "b"}, "--record and --replay do not go together"},
        Refused{"record_and_replay_before_headless_options", {"--until", "5", "--record", "a", "--replay", "b"},
                "--record and --replay do not go together"},
        Refused{"script_before_shots", {"--shots", "d", "--script", "s"}, "--script needs --headless"},
        Refused{"until_in_the_window", {"--until", "5"}, "--until needs --headless"},
        Refused{"control_bytes_escaped", {"--headless", "--until", "\x1b]0;owned\x07"},
                "bad number for --until: '\\x1b]0;owned\\x07'"},
        Refused{"long_argument_cut", {"--headless", "--" + std::string(100000, 'x')},
                "unknown option '--" + std::string(198, 'x') + "…'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpAndVersionAreShownWhateverGoesWithThem) {
  // Without --help this line would be refused, as --until needs --headless. Help skips the checks
  // on which options go together.
  EXPECT_TRUE(parsed({"--until", "5", "--help"}).help);
  EXPECT_TRUE(parsed({"-h", "--headless", "--fullscreen"}).help);
  EXPECT_TRUE(parsed({"--record", "a", "--replay", "b", "--version"}).version);
  // Skipping those checks doesn't skip the reading of values: a scale of 0 is still refused
  // although help was asked for.
  EXPECT_EQ(refusal({"--help", "--scale", "0"}), "--scale out of range: '0'" + scale_range) << "values are still read";
}

TEST(CommandLine, TakesEachOptionsValue) {
  const std::string highest = std::to_string(highest_stage);
  // Every option allowed with --headless is given at once. The stage and the start tick take the
  // top of their ranges, so an upper limit that is off by one would be refused here; the table
  // tests the next value up.
  const Options headless = parsed({"--headless", "--data", "d", "--stages", "s.stg", "--config", "c", "--stage", highest,
                                   "--script", "k", "--trace", "-", "--shots", "o", "--start-tick", "1573039",
                                   "--until", "0.5", "--record", "r"});
  EXPECT_TRUE(headless.headless);
  EXPECT_EQ(headless.data, std::filesystem::path("d"));
  EXPECT_EQ(headless.stages_file, std::filesystem::path("s.stg"));
  EXPECT_EQ(headless.config, std::filesystem::path("c"));
  EXPECT_EQ(headless.first_stage, highest_stage);
  EXPECT_EQ(headless.script, "k");
  EXPECT_EQ(headless.trace, "-");
  EXPECT_EQ(headless.shots, "o");
  EXPECT_EQ(headless.start_tick, 1573039U);
  // 0.5 is exact in binary, so plain equality is right here. It also shows that --until takes
  // fractions of a tick.
  EXPECT_EQ(headless.until, 0.5);
  EXPECT_EQ(headless.record, "r");

  const std::string largest = std::to_string(max_scale);
  // These need a second line of their own: --fullscreen, --scale and --replay are refused with
  // --headless, and --replay is refused with --record, which the first line uses. The scale is the
  // largest allowed.
  const Options window = parsed({"--fullscreen", "--scale", largest, "--replay", "p"});
  EXPECT_FALSE(window.headless);
  EXPECT_TRUE(window.fullscreen);
  EXPECT_EQ(window.scale, max_scale);
  EXPECT_EQ(window.replay, "p");
  EXPECT_EQ(window.first_stage, 1) << "the default";
}

}  // namespace
}  // namespace kelpo
