// Drawing the tile map.
#include <gtest/gtest.h>

#include <vector>

#include "headless_rig.h"
#include "test_sprites.h"

namespace kelpo {
namespace {

using testing::tile_colour;

class DrawStageTest : public ::testing::Test {
 protected:
  DrawStageTest() {
    rig.pc.framebuffer.fill(77);  // whatever was on the screen before
    rig.pc.draw_log = &log;
  }
  // Has no bounds check, so x must stay within 0 to 319 and y within 0 to 199.
  std::uint8_t pixel(int x, int y) const { return rig.pc.framebuffer[static_cast<std::size_t>(y * 320 + x)]; }

  testing::HeadlessRig rig;
  std::vector<DrawCall> log;
};

TEST_F(DrawStageTest, AnEmptyMapDrawsNothing) {
  draw_stage(rig.pc, StageMap{}, rig.game.sprites);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pixel(0, 0), 77);
  EXPECT_EQ(pixel(319, 199), 77);
}

TEST_F(DrawStageTest, DrawsSolidCellsInCellOrderInCopyMode) {
  StageMap map;
  map[1] = 5;
  map[16] = 2;
  map[17] = 9;
  map[83] = 1;
  map[160] = 7;
  // Set after cell 160 although their numbers are lower.
  map[100] = 10;  // not a tile code: nothing drawn
  map[101] = -1;
  draw_stage(rig.pc, map, rig.game.sprites);

  struct Expected {
    int x, y, tile;
  };
  // Cell n is drawn at x = 20 * ((n - 1) % 16), y = 20 * ((n - 1) / 16). For cell 83, 82 is 5 * 16
  // + 2, giving 40, 100.
  const std::vector<Expected> expected{{0, 0, 5}, {300, 0, 2}, {0, 20, 9}, {40, 100, 1}, {300, 180, 7}};
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i].x, expected[i].x) << i;
    EXPECT_EQ(log[i].y, expected[i].y) << i;
    // Compares addresses, so the drawing must use the caller's own images, indexed directly by
    // tile code.
    EXPECT_EQ(log[i].image, &rig.game.sprites.tile_images[static_cast<std::size_t>(expected[i].tile)]) << i;
    EXPECT_EQ(log[i].mode, DrawMode::Copy) << i;
  }
  EXPECT_EQ(pixel(319, 199), tile_colour(7));
  EXPECT_EQ(pixel(40, 100), tile_colour(1));
  // The far corner of the 20 x 20 tile that starts at 40, 100.
  EXPECT_EQ(pixel(59, 119), tile_colour(1));
  EXPECT_EQ(pixel(60, 100), 77);  // empty cells keep the screen as it was
}

TEST_F(DrawStageTest, TilePixelsOfColourZeroReplaceTheScreen) {
  rig.game.sprites.tile_images[3].storage[4] = 0;  // the top-left pixel
  StageMap map;
  // Cell 18 is the second row and column, at 20, 20. The screen held 77 there, so a 0 shows that
  // colour zero is copied and not treated as transparent.
  map[18] = 3;
  draw_stage(rig.pc, map, rig.game.sprites);
  EXPECT_EQ(pixel(20, 20), 0);
  EXPECT_EQ(pixel(21, 20), tile_colour(3));
}

}  // namespace
}  // namespace kelpo
