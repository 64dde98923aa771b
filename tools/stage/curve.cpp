/*
 * Measures how hard each stage of a file is and lays the result out as a Markdown table.
 * stage_curve takes the stages in order on one rig, handing the hero and the key time from one to
 * the next. A stage solved with the options as given is solved again by easiest_way, with
 * techniques added one at a time, to learn what it needs. curve_table then sets those needs beside
 * what the first way also uses.
 */
#include "curve.h"

#include <cmath>
#include <sstream>

#include "platform/read_file.h"

namespace kelpo::stage_tools {

namespace {

// Names are matched to stages by position, so a key line without a bracket still adds an empty
// name to keep later ones in step.
std::vector<std::string> stage_names(const std::filesystem::path& file) {
  std::istringstream in(read_file_text(file, stage_file_limit));
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(stage_key, 0) != 0) continue;
    const std::size_t bracket = line.find(']');
    std::string name = bracket == std::string::npos ? std::string() : line.substr(bracket + 1);
    name.erase(0, name.find_first_not_of(' '));
    names.push_back(name);
  }
  return names;
}

bool good_enough(const std::optional<HumanWay>& way) { return way && way->narrowest_ms >= tight_window_ms; }

}  // namespace

// The techniques from the easiest for a person to the hardest: a steer at the
// third rise leaves more time than one at the second, a straddle asks for a
// key within one fall, and a steer at the first rise is a chord.
const unsigned easiest_first[] = {hop, steer_rise_3, steer_rise_2, several_keys, straddle, steer_rise_1};

// The allowed set only grows, from no techniques at all, until a way's narrowest window reaches
// tight_window_ms. Tighter ways are passed over, so the result can be empty though a way exists.
std::optional<HumanWay> easiest_way(PlayRig& rig, const HeroSpot& start, const HandOptions& options,
                                    double entry_ms) {
  HandOptions allowed = options;
  allowed.techniques = 0;
  if (auto way = solve_stage_by_hand(rig, start, allowed, entry_ms); good_enough(way)) return way;
  for (const unsigned technique : easiest_first) {
    // A technique the caller did not allow is masked out, and its round repeats the search before
    // it.
    allowed.techniques |= technique & options.techniques;
    if (auto way = solve_stage_by_hand(rig, start, allowed, entry_ms); good_enough(way)) return way;
  }
  return std::nullopt;
}

// Counts up from the bottom row to the first cell that is not 0: three empty cells under a solid
// one add 3, a filled bottom cell adds 0.
int fatal_places(const StageMap& map) {
  int places = 0;
  for (int column = 1; column <= stage_columns; ++column) {
    for (int row = stage_rows; row >= 1 && map[stage_columns * (row - 1) + column] == 0; --row) ++places;
  }
  return places;
}

std::vector<StageCurve> stage_curve(const std::filesystem::path& file, const HandOptions& options) {
  const std::vector<std::string> names = stage_names(file);
  PlayRig rig;
  open_stage_file(rig, file);
  std::vector<StageCurve> curve;
  double entry = 0.0;
  while (next_stage(rig)) {
    StageCurve stage;
    stage.number = static_cast<int>(curve.size()) + 1;
    if (curve.size() < names.size()) stage.name = names[curve.size()];
    stage.fatal_places = fatal_places(rig.game.stage.map);
    const HeroSpot start = spot_of(rig.game.hero);
    if (const auto way = solve_stage_by_hand(rig, start, options, entry)) {
      stage.by_hand = true;
      stage.way = *way;
      if (const auto easiest = easiest_way(rig, start, options, entry)) stage.needs = easiest->way.techniques;
      // Placed after easiest_way, which works on the same rig, so that next_stage goes on from the
      // end of the way shown.
      place(rig.game.hero, way->way.spots.back());
      entry = way->end_ms;
    } else {
      place(rig.game.hero, start);
      entry = 0.0;
    }
    curve.push_back(std::move(stage));
  }
  return curve;
}

std::string curve_table(const std::vector<StageCurve>& curve) {
  const auto list = [](unsigned techniques) {
    std::string text;
    for (const std::string& name : technique_names(techniques)) text += (text.empty() ? "" : ", ") + name;
    return text;
  };
  std::string table =
      "| Stage | Name | Needs | Its way also uses | Keys | Narrowest window | Places a fall is fatal from |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const StageCurve& s : curve) {
    table += "| " + std::to_string(s.number) + " | " + s.name + " | ";
    if (!s.by_hand) {
      table += "no way by hand | | | | " + std::to_string(s.fatal_places) + " |\n";
      continue;
    }
    // A way using hop and straddle where only hop is needed leaves straddle here.
    const unsigned also = s.way.way.techniques & ~s.needs;
    const std::string window = s.way.narrowest_key ? std::to_string(std::lround(s.way.narrowest_ms)) + " ms" : "none";
    table += (s.needs == 0 ? std::string("walking only") : list(s.needs)) + " | " + (also == 0 ? "" : list(also)) +
             " | " + std::to_string(s.way.way.keys) + " | " + window + " | " +
             (s.fatal_places == 0 ? std::string("none") : std::to_string(s.fatal_places)) + " |\n";
  }
  return table;
}

}  // namespace kelpo::stage_tools
