/*
 * Turns the results of the stage check and of the search for a way by hand into text on a stream.
 * The check also yields an exit status, while the way's report only prints, taking its passes,
 * keys and windows as the search left them.
 */
#include "report.h"

#include <cmath>

#include "check.h"
#include "platform/safe_text.h"
#include "solver.h"

namespace kelpo::stage_tools {

std::string ms_text(double ms) { return std::to_string(static_cast<long>(std::lround(ms))); }

// For callers with no use for the figures of the ways: they are gathered in a local WayCheck and
// dropped after printing.
int check_report(const std::string& file, const std::string& shown, bool strict, const HandOptions& options,
                 std::ostream& out) {
  WayCheck ways;
  ways.hand = options;
  return check_report(file, shown, strict, ways, out);
}

int check_report(const std::string& file, const std::string& shown, bool strict, WayCheck& ways, std::ostream& out) {
  const auto problems = check_stage_file(file, ways);
  bool error = false;
  for (const Problem& p : problems) {
    out << printable(problem_line(shown, p)) << '\n';
    // Strict makes any problem count as an error. Without it, a file with warnings alone returns
    // 0, yet still gets no summary line.
    error = error || p.error || strict;
  }
  if (problems.empty()) {
    // A narrowest window still at open_end means that no key in motion narrowed it, so there is no
    // number to print.
    out << shown << ": " << ways.stages << (ways.stages == 1 ? " stage" : " stages") << ", all finishable ("
              << (ways.narrowest_ms == open_end ? std::string("every key pressed with the hero at rest")
                                                : "narrowest window " + ms_text(ways.narrowest_ms) + " ms")
              << ")\n";
  }
  return error ? 1 : 0;
}

namespace {

// "key 5 (right, 220 to 384 ms after the run's first key)"
std::string key_said(const HumanWay& found, std::size_t k) {
  const TimedKey& key = found.keys[k];
  return "key " + std::to_string(k + 1) + " (" + key_name(key.key) + ", " + window_text(key) + " after " +
         (key.at_rest() ? std::string("the key before") : std::string("the run's first key")) + ")";
}

}  // namespace

void human_way_report(int number, const HumanWay& found, std::ostream& out, const std::string& after) {
  const Way& way = found.way;
  out << "stage " << number << (after.empty() ? "" : " " + after) << ": " << way.passes.size() << " passes, " << way.keys << " keys:";
  for (const Pass& p : way.passes) out << ' ' << pass_text(p);
  out << "\n  needs:";
  const auto names = technique_names(way.techniques);
  if (names.empty()) out << " walking only";
  for (std::size_t i = 0; i < names.size(); ++i) out << (i == 0 ? " " : ", ") << names[i];
  out << "\n  narrowest window: ";
  if (found.narrowest_key) {
    out << ms_text(found.narrowest_ms) << " ms, " << key_said(found, *found.narrowest_key);
  } else {
    out << "none: every key is pressed with the hero standing still";
  }
  out << "; longest run: " << found.longest_run << (found.longest_run == 1 ? " key" : " keys") << '\n';
  // One line a pass with keys: each key, its delay and its window, in
  // milliseconds: at rest after the key before, in motion after the run's
  // first key.
  std::size_t k = 0;
  // The inner loop alone moves k on, and always by at least one key. It relies on the keys of a
  // pass standing together: keys of passes 0, 0, 2 give two lines, and pass 1 gets none.
  while (k < found.keys.size()) {
    const std::size_t pass = found.keys[k].pass;
    out << "    " << pass_text(way.passes[pass]) << ":";
    for (bool first = true; k < found.keys.size() && found.keys[k].pass == pass; ++k, first = false) {
      const TimedKey& key = found.keys[k];
      out << (first ? " " : ", ") << key_name(key.key) << ' ';
      if (key.at_rest()) {
        out << "once he stands still (" << window_text(key) << ")";
      } else {
        // The delay is the middle of the window: for 220 to 384 ms it is 302 ms.
        out << ms_text(key.delay_ms) << " ms into the run (" << window_text(key) << ")";
      }
    }
    out << '\n';
  }
}

}  // namespace kelpo::stage_tools
