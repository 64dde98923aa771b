// The command line read as it is given, each refusal naming what was wrong.
#include "host/command_line.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/platform.h"
#include "platform/safe_text.h"
#include "script/script.h"

namespace kelpo {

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


template <typename Number>
Number parse_number(std::string_view option, std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (!text.empty() && stop == end && error == std::errc::result_out_of_range) {
    throw UsageError(std::string(option) + " out of range: " + in_quotes(text));
  }
  if (text.empty() || error != std::errc{} || stop != end) {
    throw UsageError("bad number for " + std::string(option) + ": " + in_quotes(text));
  }
  if constexpr (std::is_floating_point_v<Number>) {
    if (std::isnan(value)) throw UsageError(std::string(option) + " is not a number: " + in_quotes(text));
    if (std::isinf(value)) throw UsageError(std::string(option) + " is infinite: " + in_quotes(text));
  }
  return value;
}

}  // namespace

Options parse_options(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) {
        throw UsageError(shortened(arg) + " needs a value");
      }
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--data") {
      options.data = std::string(value());
    } else if (arg == "--stages") {
      options.stages_file = std::string(value());
    } else if (arg == "--stage") {
      options.first_stage = parse_number<int>(arg, value());
      if (options.first_stage < 1 || options.first_stage > 32767) {
        throw UsageError("--stage out of range: " + in_quotes(args[i]) + " (1 to 32767)");
      }
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--scale") {
      options.scale = parse_number<int>(arg, value());
      if (options.scale < 1 || options.scale > 16) {
        throw UsageError("--scale out of range: " + in_quotes(args[i]) + " (1 to 16)");
      }
    } else if (arg == "--config") {
      options.config = std::string(value());
    } else if (arg == "--record") {
      options.record = std::string(value());
    } else if (arg == "--replay") {
      options.replay = std::string(value());
    } else if (arg == "--script") {
      options.script = std::string(value());
    } else if (arg == "--trace") {
      options.trace = std::string(value());
    } else if (arg == "--shots") {
      options.shots = std::string(value());
    } else if (arg == "--start-tick") {
      const auto tick = parse_number<std::uint32_t>(arg, value());
      if (tick >= ticks_per_day) {
        throw UsageError("--start-tick out of range: " + in_quotes(args[i]) + " (0 to " +
                         std::to_string(ticks_per_day - 1) + ")");
      }
      options.start_tick = tick;
    } else if (arg == "--until") {
      const auto ticks = parse_number<double>(arg, value());
      if (ticks < 0.0 || ticks > max_script_ticks) {
        throw UsageError("--until out of range: " + in_quotes(args[i]) + " (0 to " +
                         std::to_string(static_cast<std::uint64_t>(max_script_ticks)) + " ticks)");
      }
      options.until = ticks;
    } else {
      throw UsageError("unknown option " + in_quotes(arg));
    }
  }
  if (options.help || options.version) {
    return options;
  }
  if (options.headless) {
    if (options.fullscreen || options.scale != 0 || options.replay) {
      throw UsageError("--fullscreen, --scale and --replay are for the window, not --headless");
    }
  } else {
    if (options.record && options.replay) throw UsageError("--record and --replay do not go together");
    for (const auto& [given, name] : {std::pair{options.script.has_value(), "--script"},
                                      std::pair{options.shots.has_value(), "--shots"},
                                      std::pair{options.start_tick.has_value(), "--start-tick"},
                                      std::pair{options.until.has_value(), "--until"}}) {
      if (given) {
        throw UsageError(std::string(name) + " needs --headless");
      }
    }
  }
  return options;
}

}  // namespace kelpo
