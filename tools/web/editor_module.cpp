// The stage editor's module in the page: the game's stage reader and
// kelpo-stage's checker, solver and stage drawing, called from JavaScript on
// the stage file being edited. Every call reads the file the last
// kelpo_editor_file wrote; texts come back as JSON, pictures as RGBA bytes,
// both valid until the next call.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/decimal.h"
#include "platform/words.h"
#include "game/game.h"
#include "gfx/palette_file.h"
#include "stage/check_ways.h"
#include "stage/play.h"
#include "stage/render.h"
#include "stage/report.h"
#include "stage/timing.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo;
using namespace kelpo::stage_tools;

// Where the build packs the game's tiles and palettes.
constexpr const char* data_root = "/kelpo";
// The file being edited, under its own name, so that check's lines name it.
const fs::path work_dir = "/edit";

fs::path edited;
std::string answer;
std::vector<std::uint8_t> pixels;

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x80) {
      // The file's bytes, not UTF-8: each one its own character.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_lines(const std::string& text) {
  std::string out = "[";
  bool first = true;
  for (const std::string_view line : split_at(text, '\n')) {
    out += (first ? "" : ",") + json_text(std::string(line));
    first = false;
  }
  return out + "]";
}

std::string json_number(double ms) { return ms == open_end ? std::string("null") : ms_text(ms); }

// A gap under 0: the one kelpo-stage takes when none is given.
HandOptions hand(double gap_ms) { return HandOptions{gap_ms < 0 ? default_gap_ms : gap_ms}; }

const char* failed(const std::exception& e) {
  answer = "{\"failed\":" + json_text(e.what()) + "}";
  return answer.c_str();
}

void to_rgba(const RgbPicture& picture) {
  pixels.resize(static_cast<std::size_t>(picture.width * picture.height) * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t rgb = picture.pixels[i];
    pixels[4 * i] = static_cast<std::uint8_t>(rgb >> 16);
    pixels[4 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
    pixels[4 * i + 2] = static_cast<std::uint8_t>(rgb);
    pixels[4 * i + 3] = 255;
  }
}

// ---- The file as the game reads it: where each stage's lines are.

struct LineAt {
  std::size_t offset = 0;  // from 0
  std::string text;
};

// Where read_stage's searches found their lines, counted in lines, the line
// in hand at the start of the stage's reading included (as check finds them).
std::size_t key_line(const std::vector<LineAt>& lines, std::size_t& i, std::string_view key) {
  while (i < lines.size() && !begins_with_key(lines[i].text, key)) ++i;
  return i;
}

std::string layout_json() {
  PlayRig rig;
  std::vector<LineAt> lines;
  rig.pc.files.on_line_read = [&lines](int number, std::size_t offset, const std::string& text) {
    if (number == stage_file_number) lines.push_back(LineAt{offset, text});
  };
  std::string stages = "[";
  std::string stop;
  std::string header = "null";
  try {
    open_stage_file(rig, edited);
    if (!lines.empty()) header = std::to_string(lines.back().offset);
    for (int n = 1;; ++n) {
      const std::size_t first = lines.empty() ? 0 : lines.size() - 1;
      if (!next_stage(rig)) break;
      std::size_t i = first;
      const std::size_t stage_at = key_line(lines, i, stage_key);
      const std::size_t x_at = key_line(lines, i, start_x_key);
      const std::size_t y_at = key_line(lines, i, start_y_key);
      const Stage& stage = rig.game.stage;
      std::string cells;
      for (int cell = 1; cell <= stage_cells; ++cell) cells += static_cast<char>('0' + stage.map[cell]);
      std::string rows = "[";
      for (std::size_t r = lines.size() - stage_rows; r < lines.size(); ++r) {
        rows += (rows.size() > 1 ? "," : "") + std::to_string(lines[r].offset);
      }
      stages += std::string(n > 1 ? "," : "") + "{\"line\":" + std::to_string(lines[stage_at].offset) +
                ",\"x_line\":" + std::to_string(lines[x_at].offset) + ",\"y_line\":" + std::to_string(lines[y_at].offset) +
                ",\"rows\":" + rows + "],\"x\":" + std::to_string(stage.start_x) + ",\"y\":" +
                std::to_string(stage.start_y) + ",\"name\":" + json_text(stage.name) + ",\"cells\":\"" + cells + "\"}";
    }
  } catch (const std::exception& e) {
    stop = e.what();
  }
  return "{\"header\":" + header + ",\"stages\":" + stages + "],\"stop\":" + json_text(stop) + "}";
}

// ---- The check, its stages' searches kept by what they depend on: the
// stage's grid and start, what the stage before handed on, and the gap.

struct Kept {
  std::vector<Problem> problems;  // their line and stage as for the stage searched
  int stage_line = 0;
  HeroSpot carried;
  double entry_ms = 0.0;
  std::optional<HumanWay> way;
  bool finishable = false;
  HeroSpot start;
};

std::map<std::string, Kept> kept;
constexpr std::size_t most_kept = 20000;

std::string search_key(const PlayRig& rig, const WayCheck& ways) {
  const Stage& stage = rig.game.stage;
  std::string key(reinterpret_cast<const char*>(stage.map.cells.data()), sizeof stage.map.cells);
  const auto add = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
  add(stage.start_x);
  add(stage.start_y);
  add(ways.carried.x);
  add(ways.carried.y);
  add(ways.carried.facing);
  add(ways.carried.airborne);
  add(ways.carried.landing);
  add(ways.entry_ms);
  add(ways.hand.gap_ms);
  add(ways.hand.techniques);
  return key;
}

// A check given a time to stop at stops before the next search past it.
struct OutOfTime {};

// The stages searched (or recalled) in the last check, by number from 1.
std::vector<const Kept*> last_stages;

std::string way_json(int number, const Kept* k) {
  if (k == nullptr) return "{\"stage\":" + std::to_string(number) + ",\"unsearched\":true}";
  std::ostringstream out;
  std::string passes = "[";
  std::string spots = "[";
  if (k->way) {
    human_way_report(number, *k->way, out);
    for (std::size_t i = 0; i < k->way->way.passes.size(); ++i) {
      passes += (i == 0 ? "" : ",") + json_text(pass_text(k->way->way.passes[i]));
    }
    for (std::size_t i = 0; i < k->way->way.spots.size(); ++i) {
      const HeroSpot& spot = k->way->way.spots[i];
      spots += (i == 0 ? "[" : ",[") + std::to_string(spot.x) + "," + std::to_string(spot.y) + "]";
    }
  }
  const bool human = k->way.has_value();
  return "{\"stage\":" + std::to_string(number) + ",\"finishable\":" + (k->finishable ? "true" : "false") +
         ",\"human\":" + (human ? "true" : "false") + ",\"lines\":" + json_lines(out.str()) +
         ",\"passes\":" + passes + "],\"keys\":" + std::to_string(human ? k->way->way.keys : 0) +
         ",\"narrowest_ms\":" + json_number(human ? k->way->narrowest_ms : open_end) + ",\"start\":[" +
         std::to_string(k->start.x) + "," + std::to_string(k->start.y) + "],\"spots\":" + spots + "]}";
}

}  // namespace

extern "C" {

// The stage file's bytes, as they would be saved, under the name `name`.
EMSCRIPTEN_KEEPALIVE int kelpo_editor_file(const char* name, const std::uint8_t* bytes, int size) {
  std::error_code ignored;
  fs::remove_all(work_dir, ignored);
  fs::create_directories(work_dir);
  edited = work_dir / fs::path(name).filename();
  std::ofstream out(edited, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes), size);
  return out ? 0 : 1;
}

// The file as the game reads it: {"header":OFFSET|null,"stages":[{"line",
// "x_line","y_line","rows":[10 offsets],"x","y","name","cells"}],"stop":TEXT}:
// the offsets (from 0) of the lines each stage's reading took, its start
// and name as read, its 160 cells; stop is why the reading stopped early.
EMSCRIPTEN_KEEPALIVE const char* kelpo_editor_layout() {
  try {
    answer = layout_json();
  } catch (const std::exception& e) {
    return failed(e);
  }
  return answer.c_str();
}

// kelpo-stage check's output for the file, with --gap gap_ms, and stage
// `number`'s way by hand as the check found it:
// {"status":S,"lines":[...],"stages":K,"way":{...}}. With a budget over 0,
// a check still searching after budget_ms stops before its next search:
// {"partial":true,"stages":K} (K stages done); what it found is kept, so
// the next call goes on from there.
EMSCRIPTEN_KEEPALIVE const char* kelpo_editor_check(double gap_ms, int number, double budget_ms) {
  const double began = emscripten_get_now();
  last_stages.clear();
  if (kept.size() > most_kept) kept.clear();
  WayCheck ways;
  ways.hand = hand(gap_ms);
  bool searched = false;
  ways.around = [&](PlayRig& rig, int stage, int stage_line, std::vector<Problem>& problems,
                    const std::function<void()>& search) {
    const std::string key = search_key(rig, ways);
    auto found = kept.find(key);
    if (found == kept.end()) {
      if (budget_ms > 0 && searched && emscripten_get_now() - began > budget_ms) throw OutOfTime{};
      searched = true;
      const std::size_t before = problems.size();
      Kept k;
      k.start = HeroSpot{rig.game.stage.start_x, rig.game.stage.start_y, ways.carried.facing, ways.carried.airborne,
                         ways.carried.landing};
      search();
      k.problems.assign(problems.begin() + static_cast<long>(before), problems.end());
      k.stage_line = stage_line;
      k.carried = ways.carried;
      k.entry_ms = ways.entry_ms;
      k.way = ways.way;
      k.finishable = ways.finishable;
      found = kept.emplace(key, std::move(k)).first;
    } else {
      const Kept& k = found->second;
      ++ways.stages;
      for (Problem p : k.problems) {
        // The same stage elsewhere in the file: its own line and number.
        if (p.line == k.stage_line) p.line = stage_line;
        p.stage = stage;
        problems.push_back(std::move(p));
      }
      ways.carried = k.carried;
      ways.entry_ms = k.entry_ms;
      if (k.way) ways.narrowest_ms = std::min(ways.narrowest_ms, k.way->narrowest_ms);
    }
    if (last_stages.size() < static_cast<std::size_t>(stage)) last_stages.resize(static_cast<std::size_t>(stage));
    last_stages[static_cast<std::size_t>(stage) - 1] = &found->second;
  };
  try {
    std::ostringstream out;
    const int status = check_report(edited.string(), edited.filename().string(), false, ways, out);
    const Kept* k = number >= 1 && static_cast<std::size_t>(number) <= last_stages.size()
                        ? last_stages[static_cast<std::size_t>(number) - 1]
                        : nullptr;
    answer = "{\"status\":" + std::to_string(status) + ",\"lines\":" + json_lines(out.str()) +
             ",\"stages\":" + std::to_string(ways.stages) + ",\"way\":" + way_json(number, k) + "}";
  } catch (const OutOfTime&) {
    answer = "{\"partial\":true,\"stages\":" + std::to_string(ways.stages) + "}";
  } catch (const std::exception& e) {
    return failed(e);
  }
  return answer.c_str();
}

// The game's own stage file, as shipped: its size into *size, and its bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelpo_editor_shipped(int* size) {
  static std::vector<std::uint8_t> bytes;
  std::ifstream in(fs::path(data_root) / "ind" / "kelpo.stg", std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  *size = static_cast<int>(bytes.size());
  return bytes.data();
}

// Stage `number` as the game draws it, the hero at his start: 320x200 RGBA,
// or null when the file has no such stage or the game would stop on it.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelpo_editor_render(int number) {
  try {
    to_rgba(render_stage(edited, number, data_root, {}));
  } catch (const std::exception&) {
    return nullptr;
  }
  return pixels.data();
}

// The ten tiles (0 empty, then 1 to 9) and the hero standing right, side by
// side in a 220x20 RGBA strip, drawn through the game's palette.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelpo_editor_tiles() {
  try {
    PlayRig rig(load_sprites(data_root));
    rig.pc.files.root = data_root;
    load_palette_file(rig.pc, palette_file);
    clear_screen(rig.pc);
    for (int tile = 1; tile <= 9; ++tile) {
      put_image(rig.pc, 20 * tile, 0, rig.game.sprites.tile_images.at(static_cast<std::size_t>(tile)), DrawMode::Copy);
    }
    put_image(rig.pc, 200, 0, rig.game.sprites.hero_stand_right, DrawMode::Copy);
    const RgbPicture screen = render_screen(rig.pc);
    RgbPicture strip{220, 20, {}};
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 220; ++x) strip.pixels.push_back(screen.pixels[static_cast<std::size_t>(y * screen.width + x)]);
    }
    to_rgba(strip);
  } catch (const std::exception&) {
    return nullptr;
  }
  return pixels.data();
}

}  // extern "C"
