// kelpo-stage: for people who make stages. Checks a stage file as the game
// reads it, finds the shortest way through each stage, draws a stage.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/atomic_file.h"
#include "host/data_search.h"
#include "host/version.h"
#include "stage_tools/check.h"
#include "stage_tools/check_ways.h"
#include "stage_tools/curve.h"
#include "platform/decimal.h"
#include "platform/png.h"
#include "platform/read_file.h"
#include "platform/safe_text.h"
#include "stage_tools/play.h"
#include "stage_tools/rate.h"
#include "stage_tools/render.h"
#include "stage_tools/report.h"
#include "stage_tools/script.h"
#include "stage_tools/solver.h"
#include "stage_tools/timing.h"
#include "stage/stage.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo;
using namespace kelpo::stage_tools;

// Checks, solves, draws and rates stage files from the command line. run gathers the arguments
// into one Arguments, refuses options that do not belong to the command, tries to open the stage
// file and then hands over to the command's function. The two solving functions open a PlayRig on
// the file, skip to the first stage wanted and let next_stage step through the rest, placing the
// hero where each way ended so that his state carries into the next stage. Bad usage is thrown as
// Usage and ends in status 2; a stage without a way gives 1.
const char* const usage =
    "usage: kelpo-stage check FILE [--strict] [--gap MS] [--no-mashing] [-j N]\n"
    "       kelpo-stage solve FILE [--stage N] [--script OUT] [--gap MS] [--timing human|reads]\n"
    "       kelpo-stage render FILE --stage N [--data DIR] [--path] OUT.png\n"
    "       kelpo-stage curve FILE [--gap MS]\n"
    "       kelpo-stage rate FILE [--stage N] [--sigma MS] [--tries N] [--seed S] [--rhythm] [--gap MS] [-j N]\n"
    "       kelpo-stage --version | --help\n";

// command_help cuts this text by its layout: a command's paragraph opens at the left margin with
// its name and a space, and its other lines are indented. The last line also starts at the margin,
// which is what ends the paragraph of rate.
const char* const help =
    "\n"
    "check  reads FILE as the game reads it and lists every problem as\n"
    "       FILE:LINE: stage N: error|warning: text. Errors stop or break play\n"
    "       (the stage cannot be finished among them); warnings play, but are\n"
    "       almost surely mistakes: a stage no person can finish is an error,\n"
    "       one with a key to time within less than 100 ms a warning. A clean\n"
    "       file gives one line: FILE: N stages, all finishable (narrowest\n"
    "       window W ms). A stage that a button-mashing pattern of rate wins in\n"
    "       more than 4 of 20 starts is a warning too, unless its name says it\n"
    "       is a rest (\"pour souffler\"); --no-mashing leaves that out. Status\n"
    "       0 with no error, 1 with one (with --strict, with a warning too).\n"
    "       -j N: N stages at once (default: the machine's cores); the lines\n"
    "       are the same, in the same order.\n"
    "solve  a way through each stage as a person plays it: keys pressed at\n"
    "       least --gap MS apart (default 50), never two at once, in runs: a\n"
    "       run starts with a key pressed once he stands still, and each key\n"
    "       pressed while he moves has a window of delays after the run's\n"
    "       first key; the windows of a run hold together, whatever the phase\n"
    "       of the clock's tick. The most forgiving way (the widest narrowest\n"
    "       window, then the shortest longest run, then the fewest keys) that\n"
    "       also wins on a retry after a death (where it cannot, both ways),\n"
    "       each key with its delay and window in ms, and the stage's longest\n"
    "       run. --timing reads: the shortest way with every key\n"
    "       typed at the keyboard read that needs it (fewest keys, then fewest\n"
    "       passes). A way is one word a pass of the game:\n"
    "         .               no key: let the hero fall or stand\n"
    "         right, left     a step of half a cell\n"
    "         up              a jump of up to three cells, not steered\n"
    "         up+right        a jump steered right by a key during its first rise\n"
    "         up+right2       ... during its second rise (up+left3: the third)\n"
    "         up+right+right  one more right while he moves sideways\n"
    "       and the techniques each way needs. With --stage N only stage N, as\n"
    "       kelpo --stage N plays it. --script OUT writes a script that plays the\n"
    "       file from the intro to the victory (from stage N with --stage), by\n"
    "       hand: timed keys, each in the middle of its window (@N reads with\n"
    "       --timing reads):\n"
    "         kelpo --headless --stages FILE [--stage N] --script OUT\n"
    "       Status 0 when every stage can be finished (by hand, unless --timing\n"
    "       reads), 1 otherwise.\n"
    "render draws stage N as the game does, the hero at his start, with the\n"
    "       images and palette of DIR (default: the folder above FILE's, as in\n"
    "       RUNDIR/ind/kelpo.stg, else the game's files as kelpo finds them: the\n"
    "       current directory, the program's folder, the installed data). --path\n"
    "       marks where each pass of the solver's way leaves him (green: the start).\n"
    "curve  the stages as a table (Markdown): what each one needs (the\n"
    "       techniques of its way by hand, every window 100 ms or more, that\n"
    "       keeps to the easiest: hop, steer at rise 3, at rise 2, several\n"
    "       steering keys, straddle), what its most forgiving way uses, its\n"
    "       keys and narrowest window, and the places from which a fall ends\n"
    "       in a pit.\n"
    "rate   plays each stage --tries N times (default 200) as a person: the\n"
    "       way of solve, each key at rest pressed once the hero stands still\n"
    "       after a reaction of 150 to 350 ms, each key in motion at its moment\n"
    "       from the run's first key with a normal error of --sigma MS (default\n"
    "       40; --rhythm: each timed from the key before, the errors adding up),\n"
    "       never two keys within --gap MS. A try after a death is a retry, in\n"
    "       the state the death left. Prints the % of tries won and lost in a\n"
    "       pit, the median time to finish, and the button-mashing patterns\n"
    "       that win the stage, of 20 starts each: holding Right, Up and Right\n"
    "       in turn every 150 and every 300 ms, Up or Right at random 100 to 250\n"
    "       ms apart, Up and Right together every 300 ms. --seed S (default 1):\n"
    "       the same seed, the same figures. With --stage N only stage N, entered\n"
    "       as a game from stage 1 reaches it. -j N: N stages at once (default:\n"
    "       the machine's cores), the same figures.\n"
    "Status 2: a bad command line.\n";

// Carries the reason a command line was refused up to main, which prints it with the usage lines
// and returns 2.
struct Usage {
  std::string what;
};

// A text shorter than start compares as unequal, so no test of the length is needed, and position
// 0 is valid even for an empty text.
bool begins(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// One command's usage line and its paragraph of the help.
std::string command_help(const std::string& command) {
  std::string text;
  std::istringstream usage_lines(usage);
  for (std::string line; std::getline(usage_lines, line);) {
    // The space after the name keeps it from matching the start of a longer one. Cutting the line
    // at the match drops its prefix or padding, so each hit can be given the same "usage: " again.
    const auto at = line.find("kelpo-stage " + command + " ");
    if (at != std::string::npos) text += "usage: " + line.substr(at) + "\n";
  }
  // An empty result tells run that there is no such command.
  if (text.empty()) return text;
  text += "\n";
  std::istringstream help_lines(help);
  bool inside = false;
  for (std::string line; std::getline(help_lines, line);) {
    // Only a line at the left margin can change the state; indented and empty lines keep it. For
    // solve, the line that begins "solve  a way" opens the paragraph and "render draws" closes it.
    if (!line.empty() && line[0] != ' ') inside = begins(line, command + " ");
    if (inside) text += line + "\n";
  }
  // The closing status line is never inside a paragraph, so it is added here for every command.
  return text + "Status 2: a bad command line.\n";
}

// The game's files for render: beside the stage file when it is RUNDIR/ind/FILE,
// else where kelpo finds them.
fs::path render_data(const std::string& file) {
  // Two levels up from the file: /run/ind/kelpo.stg gives /run. This guess goes first and is
  // tested like the others, so it does no harm when the stage file lies elsewhere.
  std::vector<fs::path> folders{fs::absolute(file).parent_path().parent_path()};
  for (const fs::path& folder : data_folders(fs::current_path(), program_dir(), installed_data_dir())) {
    folders.push_back(folder);
  }
  for (const fs::path& folder : folders) {
    // Drawing needs the images too, so a folder with game data but no tiles folder is passed over
    // and the search goes on.
    if (holds_game_data(folder, true) && fs::exists(folder / "tiles")) return folder;
  }
  throw std::runtime_error(data_not_found_message(folders));
}

// Numbers as kelpo reads its own: the whole text, digits with no blank
// and no sign before them.
template <typename Whole>
Whole whole_option(const std::string& text, const std::string& option, Whole least, Whole most) {
  // Unreadable text and a number out of range get the same message. Both limits are inclusive:
  // with 1 and 1024, the values 0 and 1025 are refused.
  const std::optional<Whole> n = parse_whole<Whole>(text);
  if (!n || *n < least || *n > most) {
    throw Usage{option + " needs a whole number from " + std::to_string(least) + " to " + std::to_string(most)};
  }
  return *n;
}

int parse_stage_number(const std::string& text) {
  try {
    // The range is left to whole_option; its error is caught only to replace the wording with one
    // that speaks of a stage number.
    return whole_option<int>(text, "--stage", 1, highest_stage);
  } catch (const Usage&) {
    throw Usage{"--stage needs a stage number from 1 to " + std::to_string(highest_stage)};
  }
}

// Prints a way found for --timing reads, one word a pass as the help lists them, then its
// techniques. Ways by hand go through human_way_report instead.
void print_way(int number, const Way& way) {
  std::cout << "stage " << number << ": " << way.passes.size() << " passes, " << way.keys << " keys:";
  for (const Pass& p : way.passes) std::cout << ' ' << pass_text(p);
  std::cout << "\n  needs:";
  const auto names = technique_names(way.techniques);
  if (names.empty()) std::cout << " walking only";
  for (std::size_t i = 0; i < names.size(); ++i) std::cout << (i == 0 ? " " : ", ") << names[i];
  std::cout << '\n';
}

double parse_ms(const std::string& text, const std::string& option) {
  const auto ms = kelpo::parse_decimal(text);
  // Written as a negated "within the range" so that a NaN, for which both comparisons are false,
  // would be refused as well.
  if (!ms || !(*ms >= 0.0 && *ms <= 1000.0)) throw Usage{option + " needs milliseconds from 0 to 1000"};
  return *ms;
}

// The header names every option the run needs: the stage file, and the
// stage it starts at.
void write_script(const std::string& file, int first, const std::string& script_out, const std::string& text) {
  std::ostringstream out;
  // The first line gives the bare file name, the command the path as the user typed it, so a
  // relative path holds from the folder where solve was run. --stage is named only above 1, since
  // stage 1 is where a run starts anyway.
  out << "# Plays " << fs::path(file).filename().string() << " from the intro to the victory, then the menu:\n"
      << "#   kelpo --headless --stages " << kelpo::printable(file) << (first > 1 ? " --stage " + std::to_string(first) : std::string())
      << " --script " << kelpo::printable(script_out) << "\n"
      << text;
  kelpo::write_file_whole(script_out, out.str());
}

// A stage with no way by hand: whether a machine could finish it.
void say_no_human_way(const std::string& file, int number, const HeroSpot& start, std::size_t places) {
  // This second search gets a rig of its own, so the caller's stays at its stage and can go on to
  // the next. skip_stages followed by next_stage brings the new one to the same number, and start
  // is the spot from which the search by hand failed.
  PlayRig reads;
  open_stage_file(reads, file);
  skip_stages(reads, number);
  next_stage(reads);
  // A way found here means that only human timing stands in the way, and the message points to the
  // other mode. The count of places in the other message comes from the caller's search.
  if (solve_stage(reads, start)) {
    std::cout << "stage " << number << ": no human way: every way to the right-hand edge needs two keys pressed "
              << "together, or a key pressed before the game can take it; "
              << "kelpo-stage solve --timing reads finds one\n";
  } else {
    std::cout << "stage " << number << ": cannot be finished: of the " << places
              << " places the hero can reach by walks, waits and jumps (steered at any rise, up to three steering "
                 "keys a jump), none is at the right-hand edge\n";
  }
}

// Where a retry after a death needs another way than the stage's entry: both.
void say_retry(int number, const std::optional<RetryCheck>& retry) {
  // Nothing is printed when no retry was checked or when the same way serves both entries.
  if (!retry || retry->same_way) return;
  std::cout << "  " << retry->why << '\n';
  if (retry->way) {
    human_way_report(number, *retry->way, std::cout, "after a death");
  } else {
    std::cout << "stage " << number << " after a death: no human way\n";
  }
}

// The ways of the stages after the last one solved, to the victory, for a script.
bool solve_the_rest(PlayRig& rig, int next, const HandOptions& options, double entry, std::vector<HumanWay>& ways) {
  // The rig must stand at the stage before next, with the hero already placed at the end of its
  // way. The ways found are appended to the caller's list; after a false return that list stops
  // short of the victory and is of no use for a script.
  for (int number = next; next_stage(rig); ++number) {
    const auto way = solve_for_both_entries(rig, spot_of(rig.game.hero), options, entry).way;
    if (!way) {
      std::cerr << "kelpo-stage: no script: stage " << number << " has no human way\n";
      return false;
    }
    ways.push_back(*way);
    // The next stage is solved from where this way leaves the hero and with its end time as the
    // entry, so the ways join up when played in one go.
    place(rig.game.hero, way->way.spots.back());
    entry = way->end_ms;
  }
  return true;
}

// Returns 0 only when every stage tried has a way by hand and the script, if one was asked for,
// has been written.
int solve_by_hand(const std::string& file, std::optional<int> only, const std::optional<std::string>& script_out,
                  const HandOptions& options) {
  PlayRig rig;
  open_stage_file(rig, file);
  const int first = only.value_or(1);
  skip_stages(rig, first);
  std::vector<HumanWay> ways;
  bool all = true;
  // Stays false when the file ends before the first stage wanted, which is reported differently
  // from a stage that has no way.
  bool any = false;
  double entry = 0.0;
  for (int number = first; next_stage(rig); ++number) {
    any = true;
    const HeroSpot start = spot_of(rig.game.hero);
    std::size_t places = 0;
    const BothWays both = solve_for_both_entries(rig, start, options, entry, &places);
    if (const auto& way = both.way) {
      human_way_report(number, *way, std::cout);
      say_retry(number, both.retry);
      ways.push_back(*way);
      place(rig.game.hero, way->way.spots.back());
      entry = way->end_ms;
    } else {
      all = false;
      say_no_human_way(file, number, start, places);
      // With no way there is no end spot to carry on from, so the hero goes back to where he
      // entered and the entry time starts again at 0. The later stages are still solved and
      // reported.
      place(rig.game.hero, start);
      entry = 0.0;
    }
    // Leaving before the next call of next_stage keeps the rig at the chosen stage, which is where
    // solve_the_rest has to pick up.
    if (only) break;
  }
  if (!any) {
    std::cout << "no stage " << first << " in " << kelpo::printable(file) << '\n';
    return 1;
  }
  if (script_out) {
    // The script plays the stages in a row, so one without a way rules out the whole script, even
    // if the others were solved.
    if (!all) {
      std::cerr << "kelpo-stage: no script: a stage has no human way\n";
      return 1;
    }
    // A script for one stage plays on to the victory: it needs every later stage.
    if (only && !solve_the_rest(rig, first + 1, options, entry, ways)) return 1;
    // Reached only with a way for each stage from first to the last, so a failure above writes no
    // script. The number goes along because ways[0] belongs to stage first, not always to stage 1.
    write_script(file, first, *script_out, timed_script(ways, first));
  }
  return all ? 0 : 1;
}

// The same course as solve_by_hand, but for --timing reads: there is no gap between keys and no
// entry time, so only the hero's spot passes from stage to stage.
int solve(const std::string& file, std::optional<int> only, const std::optional<std::string>& script_out) {
  PlayRig rig;
  open_stage_file(rig, file);
  const int first = only.value_or(1);
  skip_stages(rig, first);
  std::vector<std::vector<Pass>> ways;
  bool all = true;
  for (int number = first; next_stage(rig); ++number) {
    const HeroSpot start = spot_of(rig.game.hero);
    std::size_t places = 0;
    const auto way = solve_stage(rig, start, &places);
    if (way) {
      print_way(number, *way);
      ways.push_back(way->passes);
      place(rig.game.hero, way->spots.back());
    } else {
      std::cout << "stage " << number << ": cannot be finished: of the " << places
                << " places the hero can reach by walks, waits and jumps (steered at any rise, up to three steering "
                   "keys a jump), none is at the right-hand edge\n";
      all = false;
      place(rig.game.hero, start);
    }
    if (only) break;
  }
  // The list of ways is also empty when every stage tried failed; only together with all does it
  // mean that the file has no such stage.
  if (ways.empty() && all) {
    std::cout << "no stage " << first << " in " << kelpo::printable(file) << '\n';
    return 1;
  }
  if (script_out) {
    if (!all) {
      std::cerr << "kelpo-stage: no script: a stage cannot be finished\n";
      return 1;
    }
    // A script for one stage plays on to the victory: it needs every later stage.
    // The hero's facing and flags carry over from stage N's way, as in the game.
    if (only) {
      // After the break above, the rig is still at stage N, so the first call of next_stage
      // reaches N + 1. A later stage without a way gives status 1 even though stage N itself was
      // solved and printed.
      for (int number = first + 1; next_stage(rig); ++number) {
        const auto way = solve_stage(rig, spot_of(rig.game.hero));
        if (!way) {
          std::cerr << "kelpo-stage: no script: stage " << number << " cannot be finished\n";
          return 1;
        }
        ways.push_back(way->passes);
        place(rig.game.hero, way->spots.back());
      }
    }
    write_script(file, first, *script_out, winning_script(file, first, ways));
  }
  return all ? 0 : 1;
}

int render(const std::string& file, int number, std::optional<fs::path> data, bool path, const std::string& out) {
  if (!data) data = render_data(file);
  // render_data has already looked for this folder, so the test matters for a directory given with
  // --data.
  if (!fs::exists(*data / "tiles")) {
    throw std::runtime_error("no tiles folder in " + data->string() + ": give --data RUNDIR");
  }
  // Stays empty without --path and also when no way by hand is found. The stage is drawn all the
  // same, and the status is still 0.
  std::vector<HeroSpot> way;
  if (path) {
    PlayRig rig;
    open_stage_file(rig, file);
    skip_stages(rig, number);
    if (!next_stage(rig)) throw std::runtime_error("no stage " + std::to_string(number) + " in " + file);
    // The default options will do, because refuse_others turns down --gap for render.
    const auto found = solve_stage_by_hand(rig, spot_of(rig.game.hero), HandOptions{});
    if (!found) std::cout << "stage " << number << ": no way by hand; no way to mark\n";
    if (found) way = found->way.spots;
  }
  write_png(out, render_stage(file, number, *data, way));
  return 0;
}

// Everything a command line gives, before any command looks at it.
struct Arguments {
  // An empty optional means that the option was not given. The defaults are filled in only where a
  // value is used, so refuse_others can still tell an option left out from one given with its
  // default value.
  std::string command;
  std::vector<std::string> files;
  std::optional<int> stage;
  std::optional<std::string> script;
  std::optional<double> gap;
  std::optional<std::string> timing;
  std::optional<double> sigma;
  std::optional<int> tries;
  std::optional<std::uint64_t> seed;
  bool rhythm = false;
  bool no_mashing = false;
  std::optional<int> jobs;
  bool strict = false;
  bool path = false;
  std::optional<fs::path> data;
};

// Needs at least one argument, which run makes sure of. The options are read without regard to the
// command; refuse_others judges that afterwards.
Arguments parse_arguments(const std::vector<std::string>& args) {
  Arguments a;
  a.command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Takes the next argument as the option's value and moves i past it, whatever it looks like.
    // Only options that need a value call it, so a switch such as --path leaves the argument after
    // it alone.
    const auto value = [&]() -> std::string {
      if (i + 1 == args.size()) throw Usage{args[i] + " needs a value"};
      return args[++i];
    };
    // A reference to the element and not to the place i, so it still names the option after
    // value() has moved i.
    const std::string& option = args[i];
    if (option == "--stage") {
      a.stage = parse_stage_number(value());
    } else if (option == "--script") {
      a.script = value();
    } else if (option == "--gap") {
      a.gap = parse_ms(value(), "--gap");
    } else if (option == "--sigma") {
      a.sigma = parse_ms(value(), "--sigma");
    } else if (option == "--tries") {
      a.tries = whole_option<int>(value(), "--tries", 1, 1000000);
    } else if (option == "--seed") {
      // Any 64-bit number will do as a seed, 0 included, so only text that is no such number is
      // refused.
      a.seed = whole_option<std::uint64_t>(value(), "--seed", 0, std::numeric_limits<std::uint64_t>::max());
    } else if (option == "--timing") {
      a.timing = value();
      // Checked here so that later code need only compare with "reads" and can take anything else
      // as human timing.
      if (*a.timing != "human" && *a.timing != "reads") throw Usage{"--timing is human or reads"};
    } else if (option == "--rhythm") {
      a.rhythm = true;
    } else if (option == "--no-mashing") {
      a.no_mashing = true;
    } else if (option == "-j") {
      a.jobs = whole_option<int>(value(), "-j", 1, 1024);
    } else if (option == "--path") {
      a.path = true;
    } else if (option == "--data") {
      a.data = value();
    } else if (option == "--strict") {
      a.strict = true;
    } else if (option.rfind("--", 0) == 0) {
      // Only a double dash marks an unknown option. An unknown single-dash word such as -x is kept
      // as a file name and counts towards the number of files that refuse_others checks.
      throw Usage{"unknown option " + option};
    } else {
      a.files.push_back(option);
    }
  }
  return a;
}

// The options only some commands take, refused by the others.
void refuse_others(const Arguments& a) {
  // An optional counts as true when it is present, whatever it holds, so --seed 0 and --sigma 0
  // are noticed too.
  const bool rate_options = a.sigma || a.tries || a.seed || a.rhythm;
  if (a.command != "render" && (a.path || a.data)) throw Usage{"--path and --data are for render"};
  if (a.command != "check" && (a.strict || a.no_mashing)) throw Usage{"--strict and --no-mashing are for check"};
  if (a.command != "rate" && rate_options) throw Usage{"--sigma, --tries, --seed and --rhythm are for rate"};
  if (a.command != "rate" && a.command != "check" && a.jobs) throw Usage{"-j is for check and rate"};
  // render is judged apart from the rest because it takes two files and must have a stage. run
  // relies on this when it reads files[1] and the stage without testing them.
  if (a.command == "render") {
    if (a.files.size() != 2) throw Usage{"render takes a stage file and OUT.png"};
    if (!a.stage) throw Usage{"render needs --stage N"};
    if (a.script || a.gap || a.timing) throw Usage{"render takes --stage, --data and --path"};
    return;
  }
  // Every other command takes exactly one file, so run can open files[0] without looking at the
  // count.
  if (a.files.size() != 1) throw Usage{a.command + " takes one stage file"};
  if (a.command == "check" && (a.stage || a.script || a.timing)) throw Usage{"check takes only --strict and --gap"};
  if (a.command == "curve" && (a.stage || a.script || a.timing)) throw Usage{"curve takes only --gap"};
  if (a.command == "rate" && (a.script || a.timing)) throw Usage{"rate takes no --script nor --timing"};
  // --gap passes with --timing human and when --timing is left out, since an empty optional does
  // not equal "reads".
  if (a.command == "solve" && a.timing == "reads" && a.gap) throw Usage{"--gap is for human timing"};
}

// hardware_concurrency may return 0 when the number is not known; the lower bound turns that into
// one job.
int machine_cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int rate(const Arguments& a) {
  RateOptions options;
  options.hand.gap_ms = a.gap.value_or(default_gap_ms);
  // Giving a field's own value as the fallback keeps the default that RateOptions sets. The gap
  // and the jobs take theirs from outside it.
  options.sigma_ms = a.sigma.value_or(options.sigma_ms);
  options.tries = a.tries.value_or(options.tries);
  options.seed = a.seed.value_or(options.seed);
  options.rhythm = a.rhythm;
  options.jobs = a.jobs.value_or(machine_cores());
  // The settings and the seed are printed before the figures, so that the output itself says how
  // to get the same figures again.
  std::cout << kelpo::printable(a.files[0]) << ": " << options.tries << " tries a stage, each key in motion timed from "
            << (options.rhythm ? "the key before" : "the run's first key") << " with an error of "
            << ms_text(options.sigma_ms) << " ms (one standard deviation), seed " << options.seed << '\n';
  for (const StageRating& rating : rate_stage_file(a.files[0], options, a.stage)) std::cout << rating_text(rating);
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw Usage{"no command"};
  const std::string& command = args[0];
  // Help wins over everything else on the line, so it needs neither a stage file nor valid
  // options. The command's name is checked only by whether command_help finds a text for it.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      const std::string text = command_help(command);
      if (text.empty()) throw Usage{"unknown command " + command};
      std::printf("%s", text.c_str());
      return 0;
    }
  }
  const Arguments a = parse_arguments(args);
  // Comes before refuse_others, whose messages take the command for a known one: a mistyped name
  // with --path would otherwise be told only that --path is for render.
  if (command != "render" && command != "check" && command != "solve" && command != "curve" && command != "rate") {
    throw Usage{"unknown command " + command};
  }
  refuse_others(a);
  // The stage file is refused at once when it is no file or far too large.
  std::uint64_t size = 0;
  (void)kelpo::open_bounded(a.files[0], kelpo::stage_file_limit, size);
  // One gap for check, solve by hand and curve. rate works out its own from the same argument and
  // the same default.
  const HandOptions hand{a.gap.value_or(default_gap_ms)};
  if (command == "render") return render(a.files[0], *a.stage, a.data, a.path, a.files[1]);
  if (command == "check") {
    WayCheck ways;
    ways.hand = hand;
    ways.mashing = !a.no_mashing;
    ways.jobs = a.jobs.value_or(machine_cores());
    return check_report(a.files[0], a.files[0], a.strict, ways, std::cout);
  }
  if (command == "solve") {
    if (a.timing == "reads") return solve(a.files[0], a.stage, a.script);
    return solve_by_hand(a.files[0], a.stage, a.script, hand);
  }
  if (command == "curve") {
    std::cout << curve_table(stage_curve(a.files[0], hand));
    return 0;
  }
  // The test of the names above leaves only rate to reach this line.
  return rate(a);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    // The texts are passed as arguments and not as the format, because the help has percent signs
    // of its own.
    std::printf("%s%s", usage, help);
    return 0;
  }
  // Counts only when it stands alone; with more arguments the line goes to run, which takes the
  // first one as a command.
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("kelpo-stage %s\n", kelpo::kelpo_version().c_str());
    return 0;
  }
  try {
    return run(args);
  } catch (const Usage& u) {
    std::fprintf(stderr, "kelpo-stage: %s\n%s", kelpo::message_line(u.what, args).c_str(), usage);
    return 2;
  } catch (const kelpo::ReadError& e) {
    std::fprintf(stderr, "kelpo-stage: %s\n", kelpo::message_line(e.what(), args).c_str());
    // A path that is no file or a file that is too large counts as a bad argument and gives 2,
    // though without the usage lines; other read failures give 1.
    return e.refusal == kelpo::ReadRefusal::NotAFile || e.refusal == kelpo::ReadRefusal::TooLarge ? 2 : 1;
  } catch (const kelpo::GameError& e) {
    // The whole of the game's report: its message, the file, and where and what, when known.
    std::string why = e.context;
    // The semicolon is added only between two parts that are both there. The report then reads as
    // message: file (context; detail), and each empty part drops out with its punctuation.
    if (!e.detail.empty()) why += (why.empty() ? "" : "; ") + e.detail;
    const std::string report =
        e.message + (e.file.empty() ? "" : ": " + e.file) + (why.empty() ? "" : " (" + why + ")");
    std::fprintf(stderr, "kelpo-stage: %s: the game stops with \"%s\" (kelpo-stage check tells where)\n",
                 kelpo::shortened(args.size() > 1 ? args[1] : "").c_str(), kelpo::message_line(report, args).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelpo-stage: %s\n", kelpo::message_line(e.what(), args).c_str());
    return 1;
  }
}
