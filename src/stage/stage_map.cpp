// Drawing the tile map: one tile image per solid cell, in cell order.
#include "stage/stage.h"

namespace kelpo {

void draw_stage(Platform& pc, const StageMap& map, const SpriteSet& sprites) {
  // Empty cells are not drawn: the caller has cleared the screen.
  int n = 0;
  for (int y = 0; y < stage_rows * 20; y += 20) {
    for (int x = 0; x < stage_columns * 20; x += 20) {
      ++n;
      const TileCode t = map[n];
      if (t >= 1 && t <= 9) put_image(pc, x, y, sprites.tile_images[static_cast<std::size_t>(t)], DrawMode::Copy);
    }
  }
}

}  // namespace kelpo
