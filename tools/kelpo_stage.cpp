// kelpo-stage: for people who make stages. Checks a stage file as the game
// reads it, finds the shortest way through each stage, draws a stage.
#include <cmath>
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
#include "stage/check.h"
#include "stage/check_ways.h"
#include "stage/curve.h"
#include "platform/png.h"
#include "platform/read_file.h"
#include "platform/safe_text.h"
#include "stage/play.h"
#include "stage/render.h"
#include "stage/report.h"
#include "stage/script.h"
#include "stage/solver.h"
#include "stage/timing.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo;
using namespace kelpo::stage_tools;

const char* const usage =
    "usage: kelpo-stage check FILE [--strict] [--gap MS]\n"
    "       kelpo-stage solve FILE [--stage N] [--script OUT] [--gap MS] [--timing human|reads]\n"
    "       kelpo-stage render FILE --stage N [--data DIR] [--path] OUT.png\n"
    "       kelpo-stage curve FILE [--gap MS]\n"
    "       kelpo-stage --help\n";

const char* const help =
    "\n"
    "check  reads FILE as the game reads it and lists every problem as\n"
    "       FILE:LINE: stage N: error|warning: text. Errors stop or break play\n"
    "       (the stage cannot be finished among them); warnings play, but are\n"
    "       almost surely mistakes: a stage no person can finish is an error,\n"
    "       one with a key to time within less than 100 ms a warning. A clean\n"
    "       file gives one line: FILE: N stages, all finishable (narrowest\n"
    "       window W ms). Status 0 with no error, 1 with one (with --strict,\n"
    "       with a warning too).\n"
    "solve  a way through each stage as a person plays it: keys pressed at\n"
    "       least --gap MS apart (default 50), never two at once, each within a\n"
    "       window of delays after the key before it that holds whatever the\n"
    "       phase of the clock's tick; the most forgiving way (the widest\n"
    "       narrowest window, then the fewest keys), each key with its delay\n"
    "       and window in ms. --timing reads: the shortest way with every key\n"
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
    "         kelpo --headless [--stage N] --script OUT\n"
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
    "Status 2: a bad command line.\n";

struct Usage {
  std::string what;
};

bool begins(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// One command's usage line and its paragraph of the help.
std::string command_help(const std::string& command) {
  std::string text;
  std::istringstream usage_lines(usage);
  for (std::string line; std::getline(usage_lines, line);) {
    const auto at = line.find("kelpo-stage " + command + " ");
    if (at != std::string::npos) text += "usage: " + line.substr(at) + "\n";
  }
  if (text.empty()) return text;
  text += "\n";
  std::istringstream help_lines(help);
  bool inside = false;
  for (std::string line; std::getline(help_lines, line);) {
    if (!line.empty() && line[0] != ' ') inside = begins(line, command + " ");
    if (inside) text += line + "\n";
  }
  return text + "Status 2: a bad command line.\n";
}

// The game's files for render: beside the stage file when it is RUNDIR/ind/FILE,
// else where kelpo finds them.
fs::path render_data(const std::string& file) {
  std::vector<fs::path> folders{fs::absolute(file).parent_path().parent_path()};
  for (const fs::path& folder : data_folders(fs::current_path(), program_dir(), installed_data_dir())) {
    folders.push_back(folder);
  }
  for (const fs::path& folder : folders) {
    if (holds_game_data(folder, true) && fs::exists(folder / "tiles")) return folder;
  }
  throw std::runtime_error(data_not_found_message(folders));
}

int parse_stage_number(const std::string& text) {
  std::size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || n < 1 || n > 9999) throw Usage{"--stage needs a stage number from 1"};
  return n;
}

void print_way(int number, const Way& way) {
  std::cout << "stage " << number << ": " << way.passes.size() << " passes, " << way.keys << " keys:";
  for (const Pass& p : way.passes) std::cout << ' ' << pass_text(p);
  std::cout << "\n  needs:";
  const auto names = technique_names(way.techniques);
  if (names.empty()) std::cout << " walking only";
  for (std::size_t i = 0; i < names.size(); ++i) std::cout << (i == 0 ? " " : ", ") << names[i];
  std::cout << '\n';
}

double parse_gap(const std::string& text) {
  std::size_t used = 0;
  double ms = -1.0;
  try {
    ms = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !(ms >= 0.0 && ms <= 1000.0)) throw Usage{"--gap needs milliseconds from 0 to 1000"};
  return ms;
}

void write_script(const std::string& file, int first, const std::string& script_out, const std::string& text) {
  std::ostringstream out;
  out << "# Plays " << fs::path(file).filename().string() << " from the intro to the victory, then the menu:\n"
      << "#   kelpo --headless" << (first > 1 ? " --stage " + std::to_string(first) : std::string())
      << " --script " << fs::path(script_out).filename().string() << "\n"
      << text;
  kelpo::write_file_whole(script_out, out.str());
}

int solve_by_hand(const std::string& file, std::optional<int> only, const std::optional<std::string>& script_out,
                  const HandOptions& options) {
  PlayRig rig;
  open_stage_file(rig, file);
  const int first = only.value_or(1);
  skip_stages(rig, first);
  std::vector<HumanWay> ways;
  bool all = true;
  bool any = false;
  double entry = 0.0;
  for (int number = first; next_stage(rig); ++number) {
    any = true;
    const HeroSpot start = spot_of(rig.game.hero);
    std::size_t places = 0;
    const auto way = solve_stage_by_hand(rig, start, options, entry, &places);
    if (way) {
      human_way_report(number, *way, std::cout);
      ways.push_back(*way);
      place(rig.game.hero, way->way.spots.back());
      entry = way->end_ms;
    } else {
      all = false;
      PlayRig reads;
      open_stage_file(reads, file);
      skip_stages(reads, number);
      next_stage(reads);
      if (solve_stage(reads, start)) {
        std::cout << "stage " << number << ": no human way: every way to the right-hand edge needs two keys pressed "
                  << "together, or a key pressed before the game can take it; "
                  << "kelpo-stage solve --timing reads finds one\n";
      } else {
        std::cout << "stage " << number << ": cannot be finished: of the " << places
                  << " places the hero can reach by walks, waits and jumps (steered at any rise, up to three steering "
                     "keys a jump), none is at the right-hand edge\n";
      }
      place(rig.game.hero, start);
      entry = 0.0;
    }
    if (only) break;
  }
  if (!any) {
    std::cout << "no stage " << first << " in " << file << '\n';
    return 1;
  }
  if (script_out) {
    if (!all) {
      std::cerr << "kelpo-stage: no script: a stage has no human way\n";
      return 1;
    }
    // A script for one stage plays on to the victory: it needs every later stage.
    if (only) {
      for (int number = first + 1; next_stage(rig); ++number) {
        const auto way = solve_stage_by_hand(rig, spot_of(rig.game.hero), options, entry);
        if (!way) {
          std::cerr << "kelpo-stage: no script: stage " << number << " has no human way\n";
          return 1;
        }
        ways.push_back(*way);
        place(rig.game.hero, way->way.spots.back());
        entry = way->end_ms;
      }
    }
    write_script(file, first, *script_out, timed_script(ways, first));
  }
  return all ? 0 : 1;
}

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
  if (!fs::exists(*data / "tiles")) {
    throw std::runtime_error("no tiles folder in " + data->string() + ": give --data RUNDIR");
  }
  std::vector<HeroSpot> way;
  if (path) {
    PlayRig rig;
    open_stage_file(rig, file);
    skip_stages(rig, number);
    if (!next_stage(rig)) throw std::runtime_error("no stage " + std::to_string(number) + " in " + file);
    const auto found = solve_stage_by_hand(rig, spot_of(rig.game.hero), HandOptions{});
    if (!found) std::cout << "stage " << number << ": no way by hand; no way to mark\n";
    if (found) way = found->way.spots;
  }
  write_png(out, render_stage(file, number, *data, way));
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw Usage{"no command"};
  const std::string& command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      const std::string text = command_help(command);
      if (text.empty()) throw Usage{"unknown command " + command};
      std::printf("%s", text.c_str());
      return 0;
    }
  }
  std::vector<std::string> files;
  std::optional<int> stage;
  std::optional<std::string> script;
  std::optional<double> gap;
  std::optional<std::string> timing;
  bool strict = false;
  bool path = false;
  std::optional<fs::path> data;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto value = [&]() -> std::string {
      if (i + 1 == args.size()) throw Usage{args[i] + " needs a value"};
      return args[++i];
    };
    if (args[i] == "--stage") {
      stage = parse_stage_number(value());
    } else if (args[i] == "--script") {
      script = value();
    } else if (args[i] == "--gap") {
      gap = parse_gap(value());
    } else if (args[i] == "--timing") {
      timing = value();
      if (*timing != "human" && *timing != "reads") throw Usage{"--timing is human or reads"};
    } else if (args[i] == "--path") {
      path = true;
    } else if (args[i] == "--data") {
      data = value();
    } else if (args[i] == "--strict") {
      strict = true;
    } else if (args[i].rfind("--", 0) == 0) {
      throw Usage{"unknown option " + args[i]};
    } else {
      files.push_back(args[i]);
    }
  }
  // The stage file is refused at once when it is no file or far too large.
  std::uint64_t size = 0;
  if (!files.empty()) (void)kelpo::open_bounded(files[0], kelpo::stage_file_limit, size);
  if (command == "render") {
    if (files.size() != 2) throw Usage{"render takes a stage file and OUT.png"};
    if (!stage) throw Usage{"render needs --stage N"};
    if (script || strict || gap || timing) throw Usage{"render takes --stage, --data and --path"};
    return render(files[0], *stage, data, path, files[1]);
  }
  if (path || data) throw Usage{"--path and --data are for render"};
  if (files.size() != 1) throw Usage{command + " takes one stage file"};
  if (command == "check") {
    if (stage || script || timing) throw Usage{"check takes only --strict and --gap"};
    return check_report(files[0], files[0], strict, HandOptions{gap.value_or(default_gap_ms)}, std::cout);
  }
  if (strict) throw Usage{"--strict is for check"};
  if (command == "solve") {
    if (timing == "reads") {
      if (gap) throw Usage{"--gap is for human timing"};
      return solve(files[0], stage, script);
    }
    return solve_by_hand(files[0], stage, script, HandOptions{gap.value_or(default_gap_ms)});
  }
  if (command == "curve") {
    if (stage || script || timing) throw Usage{"curve takes only --gap"};
    std::cout << curve_table(stage_curve(files[0], HandOptions{gap.value_or(default_gap_ms)}));
    return 0;
  }
  throw Usage{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("%s%s", usage, help);
    return 0;
  }
  try {
    return run(args);
  } catch (const Usage& u) {
    std::fprintf(stderr, "kelpo-stage: %s\n%s", kelpo::message_line(u.what, args).c_str(), usage);
    return 2;
  } catch (const kelpo::ReadError& e) {
    std::fprintf(stderr, "kelpo-stage: %s\n", kelpo::message_line(e.what(), args).c_str());
    return e.refusal == kelpo::ReadRefusal::NotAFile || e.refusal == kelpo::ReadRefusal::TooLarge ? 2 : 1;
  } catch (const kelpo::GameError& e) {
    // The whole of the game's report: its message, the file, and where and what, when known.
    std::string why = e.context;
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
