/*
 * Loads one stage into a play rig, draws it and the hero, turns the screen into an RGB picture and
 * only then paints the way on it. The marks are plain RGB values, so the palette has no part in
 * them.
 */
#include "render.h"

#include <stdexcept>

#include "gfx/palette_file.h"

namespace kelpo::stage_tools {

namespace {

constexpr std::uint32_t mark_colour = 0xFFE040;   // where a pass leaves him
constexpr std::uint32_t start_colour = 0x40FF60;  // where he starts
constexpr std::uint32_t edge_colour = 0x202020;

// A 5 by 5 square centred on x, y, its inner 3 by 3 in the given colour. Pixels outside the
// picture are skipped, so a mark at the edge is cut off.
void mark(RgbPicture& picture, int x, int y, std::uint32_t colour) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = x + dx;
      const int py = y + dy;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      const bool rim = dx == -2 || dx == 2 || dy == -2 || dy == 2;
      picture.pixels[static_cast<std::size_t>(py * picture.width + px)] = rim ? edge_colour : colour;
    }
  }
}

}  // namespace

RgbPicture render_stage(const std::filesystem::path& file, int number, const std::filesystem::path& data_dir,
                        const std::vector<HeroSpot>& way) {
  PlayRig rig(load_sprites(data_dir));
  rig.pc.files.root = data_dir;
  load_palette_file(rig.pc, palette_file);
  open_stage_file(rig, file);
  skip_stages(rig, number);
  if (!next_stage(rig)) throw std::runtime_error("no stage " + std::to_string(number) + " in " + file.string());
  clear_screen(rig.pc);
  draw_stage(rig.pc, rig.game.stage.map, rig.game.sprites);
  put_image(rig.pc, rig.game.hero.x, rig.game.hero.y, rig.game.sprites.hero_stand_right, DrawMode::Copy);
  RgbPicture picture = render_screen(rig.pc);
  if (!way.empty()) {
    // Drawn first, so a later spot at the same place covers it. The 10 leads from a spot to his
    // middle: 40, 60 is marked at 50, 70.
    mark(picture, rig.game.stage.start_x + 10, rig.game.stage.start_y + 10, start_colour);
    for (const HeroSpot& spot : way) mark(picture, spot.x + 10, spot.y + 10, mark_colour);
  }
  return picture;
}

}  // namespace kelpo::stage_tools
