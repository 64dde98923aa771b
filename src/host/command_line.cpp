// The command line read as it is given, each refusal naming what was wrong.
#include "host/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/platform.h"
#include "platform/safe_text.h"
#include "host/settings.h"
#include "script/script.h"
#include "stage/stage.h"

namespace kelpo {

// Turns the argument list into an Options value, or throws UsageError. parse_options looks each
// argument up in two tables: an entry of flags sets a bool through a member pointer, an entry of
// value_options hands the following argument to a small function that stores it, numbers passing
// through parse_in_range and parse_number first. Options that do not suit the kind of run are
// refused by check_run_options after the loop, since --headless may come last on the line. The
// usage text is separate from the tables, so an option added to one has to be added to the other
// by hand.
const std::string_view usage_text =
    "Usage:\n"
    "  kelpo [--data DIR] [--stages FILE] [--config FILE] [--stage N] [--fullscreen] [--scale N]\n"
    "        [--record FILE | --replay FILE]\n"
    "  kelpo --headless [--data DIR] [--stages FILE] [--config FILE] [--stage N] [--script FILE]\n"
    "                   [--trace FILE|-] [--shots DIR]\n"
    "                   [--start-tick N] [--until TICKS]\n"
    "  kelpo --version | --help\n"
    "\n"
    "Tromblevix Super kelpo, a small platform game.\n"
    "\n"
    "  --data DIR        read the game's files from DIR (default: the first of the current\n"
    "                    directory, the program's folder and the installed data that has them)\n"
    "  --stages FILE     play that stage file in place of the data's ind/kelpo.stg\n"
    "  --config FILE     the settings file (default: $XDG_CONFIG_HOME/kelpo/kelpo.cfg, made on\n"
    "                    the first window run; with --headless its keys, repeat and keys_while_moving\n"
    "                    apply to the script)\n"
    "  --stage N         each game starts at stage N of the stage file\n"
    "  --fullscreen      start in fullscreen\n"
    "  --scale N         window size as N times 320x240\n"
    "  --record FILE     write the keys played as a script that replays the game\n"
    "  --replay FILE     play a recording in the window (Esc stops it)\n"
    "  --headless        run without a window, on a virtual clock, as fast as possible\n"
    "  --script FILE     keys and screen shots for the headless run\n"
    "  --trace FILE|-    write the game's events to FILE (- for standard output)\n"
    "  --shots DIR       where the script's shots are written (default: .)\n"
    "  --start-tick N    the clock's count at the start (default: 0)\n"
    "  --until TICKS     end the headless run after that many ticks\n"
    "  --version         show kelpo's version\n"
    "  --help            show this help\n";

namespace {

// std::from_chars skips no leading space, takes no plus sign and ignores the locale, and the text
// must be used up to its end: "12x" stops at the x and is refused. An unsigned Number takes no
// minus sign either, so "-1" is then a bad number, not one out of range.
template <typename Number>
Number parse_number(std::string_view option, std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // Tested before the general refusal, which would also catch it with a vaguer message. For an
  // int, "99999999999" ends here, but "99999999999x" stops short of the end and is called a bad
  // number.
  if (!text.empty() && stop == end && error == std::errc::result_out_of_range) {
    throw UsageError(std::string(option) + " out of range: " + in_quotes(text));
  }
  if (text.empty() || error != std::errc{} || stop != end) {
    throw UsageError("bad number for " + std::string(option) + ": " + in_quotes(text));
  }
  // std::from_chars reads "nan" and "inf" as valid floating-point numbers. NaN has to be stopped
  // here, because both comparisons in parse_in_range are false for it and it would pass any range.
  if constexpr (std::is_floating_point_v<Number>) {
    if (std::isnan(value)) throw UsageError(std::string(option) + " is not a number: " + in_quotes(text));
    if (std::isinf(value)) throw UsageError(std::string(option) + " is infinite: " + in_quotes(text));
  }
  return value;
}

// A number from low to high; a refusal says the range as `range` reads.
template <typename Number>
Number parse_in_range(std::string_view option, std::string_view text, Number low, Number high,
                      const std::string& range) {
  const Number value = parse_number<Number>(option, text);
  // Both ends belong to the range: with low 1, "1" is taken and "0" refused.
  if (value < low || value > high) {
    throw UsageError(std::string(option) + " out of range: " + in_quotes(text) + " (" + range + ")");
  }
  return value;
}

struct Flag {
  std::string_view name;
  bool Options::*field;
};

// Two names may share a field, as --help and -h do.
constexpr Flag flags[] = {
    {"--help", &Options::help},         {"-h", &Options::help},
    {"--version", &Options::version},   {"--headless", &Options::headless},
    {"--fullscreen", &Options::fullscreen},
};

// An option that takes the argument after it, and what it makes of it.
struct ValueOption {
  std::string_view name;
  // A plain function pointer, so the lambdas in the table can capture nothing. The option's name
  // is passed in for the numeric entries to use in their refusals.
  void (*take)(Options& options, std::string_view option, std::string_view value);
};

// Text and path entries store an owned copy of the value unchecked. An empty value still fills its
// optional, so it counts as given.
constexpr ValueOption value_options[] = {
    {"--data", [](Options& o, std::string_view, std::string_view v) { o.data = std::string(v); }},
    {"--stages", [](Options& o, std::string_view, std::string_view v) { o.stages_file = std::string(v); }},
    {"--stage",
     [](Options& o, std::string_view option, std::string_view v) {
       o.first_stage = parse_in_range<int>(option, v, 1, highest_stage, "1 to " + std::to_string(highest_stage));
     }},
    {"--scale",
     [](Options& o, std::string_view option, std::string_view v) {
       o.scale = parse_in_range<int>(option, v, 1, max_scale, "1 to " + std::to_string(max_scale));
     }},
    {"--config", [](Options& o, std::string_view, std::string_view v) { o.config = std::string(v); }},
    {"--record", [](Options& o, std::string_view, std::string_view v) { o.record = std::string(v); }},
    {"--replay", [](Options& o, std::string_view, std::string_view v) { o.replay = std::string(v); }},
    {"--script", [](Options& o, std::string_view, std::string_view v) { o.script = std::string(v); }},
    {"--trace", [](Options& o, std::string_view, std::string_view v) { o.trace = std::string(v); }},
    {"--shots", [](Options& o, std::string_view, std::string_view v) { o.shots = std::string(v); }},
    {"--start-tick",
     [](Options& o, std::string_view option, std::string_view v) {
       // The type is named so that 0 and the limit are both converted to the field's unsigned type
       // instead of being deduced separately.
       o.start_tick = parse_in_range<std::uint32_t>(option, v, 0, ticks_per_day - 1,
                                                    "0 to " + std::to_string(ticks_per_day - 1));
     }},
    {"--until",
     [](Options& o, std::string_view option, std::string_view v) {
       // Read as a double, so a fraction such as 1.5 is accepted. The limit is cast to an integer
       // for the message because std::to_string would print a double with decimals.
       o.until = parse_in_range<double>(
           option, v, 0.0, max_script_ticks,
           "0 to " + std::to_string(static_cast<std::uint64_t>(max_script_ticks)) + " ticks");
     }},
};

// The window's options have no place in a headless run, nor the headless
// run's in the window.
void check_run_options(const Options& options) {
  if (options.headless) {
    // A scale of 0 can only mean that --scale was not given, as its range starts at 1.
    if (options.fullscreen || options.scale != 0 || options.replay) {
      throw UsageError("--fullscreen, --scale and --replay are for the window, not --headless");
    }
    return;
  }
  if (options.record && options.replay) throw UsageError("--record and --replay do not go together");
  // What counts is whether the option was given, not its value: --start-tick 0 is refused in a
  // window run although 0 is the default. When several were given, the first in this list is
  // named.
  for (const auto& [given, name] : {std::pair{options.script.has_value(), "--script"},
                                    std::pair{options.shots.has_value(), "--shots"},
                                    std::pair{options.start_tick.has_value(), "--start-tick"},
                                    std::pair{options.until.has_value(), "--until"}}) {
    if (given) {
      throw UsageError(std::string(name) + " needs --headless");
    }
  }
}

}  // namespace

// Each argument is read in turn, so the first one wrong is the one named.
Options parse_options(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Names are compared whole, so "--scale=2" matches neither table and is refused as unknown.
    const auto flag = std::find_if(std::begin(flags), std::end(flags), [arg](const Flag& f) { return f.name == arg; });
    if (flag != std::end(flags)) {
      options.*(flag->field) = true;
      continue;
    }
    const auto option = std::find_if(std::begin(value_options), std::end(value_options),
                                     [arg](const ValueOption& o) { return o.name == arg; });
    if (option == std::end(value_options)) throw UsageError("unknown option " + in_quotes(arg));
    // Has to come before args[++i] below, which would otherwise read past the end when the option
    // is the last argument.
    if (i + 1 >= args.size()) throw UsageError(shortened(arg) + " needs a value");
    // Stepping i here keeps the value from being read as an option on the next turn, even if it
    // starts with dashes. An option given twice keeps its last value.
    option->take(options, arg, args[++i]);
  }
  // Help and the version are shown whatever else the line says.
  if (!options.help && !options.version) check_run_options(options);
  return options;
}

}  // namespace kelpo
