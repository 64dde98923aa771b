// The whole sprite set: the input holds the 24 files one after the other,
// apart by a separator; each image is then drawn where the game draws it.
#include <string>
#include <utility>
#include <vector>

#include "fuzz_pc.h"
#include "gfx/sprite_set.h"
#include "stage/stage.h"

using namespace kelpo;

namespace {

struct Place {
  int x;
  int y;
};

// Where the game draws each role, in loading order (tiles and poses on the grid).
constexpr Place places[24] = {{45, 90},  {100, 85}, {30, 0},   {120, 102}, {110, 80}, {135, 80},
                              {300, 180}, {300, 180}, {300, 180}, {300, 180}, {300, 180}, {300, 180},
                              {300, 180}, {300, 180}, {300, 180}, {300, 180}, {300, 180}, {0, 160},
                              {300, 180}, {300, 180}, {300, 180}, {300, 180}, {300, 180}, {104, 120}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Platform& pc = fuzz::fresh_pc();
  auto files = fuzz::split(data, size, "\n--next file--\n");
  const auto& roles = sprite_roles();
  static const std::vector<std::string> names = [&roles] {
    std::vector<std::string> dos_names;
    for (const auto& role : roles) dos_names.push_back(std::string("tiles\\") + role.file);
    return dos_names;
  }();
  for (std::size_t i = 0; i < roles.size() && i < files.size(); ++i) {
    add_memory_file(pc.files, names[i], std::move(files[i]));
  }
  // The set lives on, as in the game: a short file leaves what was there.
  static SpriteSet* const sprites = new SpriteSet;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    try {
      Image& image = sprite_image(*sprites, roles[i]);
      load_image_file(pc, names[i], image);
      put_image(pc, places[i].x, places[i].y, image, DrawMode::Copy);
      put_image(pc, places[i].x, places[i].y, image, DrawMode::Xor);
    } catch (const GameError&) {
    }
  }
  // Each tile once, in the last cells, where one larger than its 20 x 20
  // square runs off the screen soonest.
  static const StageMap map = [] {
    StageMap last_row;
    for (int tile = 1; tile <= 9; ++tile) last_row[stage_cells - 9 + tile] = static_cast<TileCode>(tile);
    return last_row;
  }();
  try {
    draw_stage(pc, map, *sprites);
  } catch (const GameError&) {
  }
  return 0;
}
