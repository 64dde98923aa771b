// The stage editor's module in the page: kelpo-stage's checker, solver and
// stage drawing, called from JavaScript on the stage file being edited.
// Every call reads the file the last kelpo_editor_file wrote; texts come
// back as JSON, pictures as RGBA bytes, both valid until the next call.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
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
    } else if (byte < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      out += code;
    } else if (byte >= 0x80) {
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

// kelpo-stage check's output for the file, with --gap gap_ms: {"status":S,"lines":[...]}.
EMSCRIPTEN_KEEPALIVE const char* kelpo_editor_check(double gap_ms) {
  try {
    std::ostringstream out;
    const int status = check_report(edited.string(), edited.filename().string(), false, hand(gap_ms), out);
    answer = "{\"status\":" + std::to_string(status) + ",\"lines\":" + json_lines(out.str()) + "}";
  } catch (const std::exception& e) {
    return failed(e);
  }
  return answer.c_str();
}

// Stage `number`'s way by hand, as kelpo-stage solve --stage N finds it:
// {"stage":N,"finishable":bool,"human":bool,"lines":[...],"keys":K,
//  "narrowest_ms":W|null,"start":[x,y],"spots":[[x,y],...]} (spots: where
// each pass leaves the hero, as render --path marks them).
EMSCRIPTEN_KEEPALIVE const char* kelpo_editor_solve(int number, double gap_ms) {
  try {
    const HandOptions options = hand(gap_ms);
    PlayRig rig;
    open_stage_file(rig, edited);
    skip_stages(rig, number);
    if (!next_stage(rig)) {
      answer = "{\"stage\":" + std::to_string(number) + ",\"missing\":true}";
      return answer.c_str();
    }
    const HeroSpot start = spot_of(rig.game.hero);
    std::ostringstream out;
    std::size_t places = 0;
    const auto way = solve_stage_by_hand(rig, start, options, 0.0, &places);
    bool human = way.has_value();
    bool finishable = human;
    std::string spots = "[";
    if (way) {
      human_way_report(number, *way, out);
      for (std::size_t i = 0; i < way->way.spots.size(); ++i) {
        const HeroSpot& spot = way->way.spots[i];
        spots += (i == 0 ? "[" : ",[") + std::to_string(spot.x) + "," + std::to_string(spot.y) + "]";
      }
    } else {
      PlayRig reads;
      open_stage_file(reads, edited);
      skip_stages(reads, number);
      next_stage(reads);
      finishable = solve_stage(reads, start).has_value();
      if (finishable) {
        out << "stage " << number << ": no human way: every way to the right-hand edge needs two keys pressed "
            << "together, or a key pressed before the game can take it; "
            << "kelpo-stage solve --timing reads finds one\n";
      } else {
        out << "stage " << number << ": cannot be finished: of the " << places
            << " places the hero can reach by walks, waits and jumps (steered at any rise, up to three steering "
               "keys a jump), none is at the right-hand edge\n";
      }
    }
    spots += "]";
    answer = "{\"stage\":" + std::to_string(number) + ",\"finishable\":" + (finishable ? "true" : "false") +
             ",\"human\":" + (human ? "true" : "false") + ",\"lines\":" + json_lines(out.str()) +
             ",\"keys\":" + std::to_string(way ? way->way.keys : 0) +
             ",\"narrowest_ms\":" + json_number(way ? way->narrowest_ms : open_end) + ",\"start\":[" +
             std::to_string(start.x) + "," + std::to_string(start.y) + "],\"spots\":" + spots + "}";
  } catch (const std::exception& e) {
    return failed(e);
  }
  return answer.c_str();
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
