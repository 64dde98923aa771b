// The data files the build puts in the run directory: each loads into its
// role and fits everywhere the game draws it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "gfx/palette_file.h"
#include "gfx/picture_file.h"
#include "gfx/sprite_set.h"
#include "backends/headless/backend_headless.h"
#include "platform/platform.h"

namespace kelpo::testing {
namespace {

using Position = std::pair<int, int>;

class ShippedData : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* run_dir = std::getenv("KELPO_RUN_DIR");
    if (run_dir == nullptr || !std::filesystem::exists(std::filesystem::path(run_dir) / "tiles" / sprite_roles()[0].file)) {
      GTEST_SKIP() << "no data files in the run directory yet";
    }
    pc.files.root = run_dir;
  }

  void load_sprites() {
    for (const SpriteRole& role : sprite_roles()) {
      load_image_file(pc, std::string("tiles\\") + role.file, sprite_image(sprites, role));
    }
  }

  HeadlessBackend backend{HeadlessOptions{}};
  Platform pc{backend};
  SpriteSet sprites;
};

// Every place the game puts each role; the grid roles go anywhere on the
// 20-pixel grid, so its far corners stand for all of it.
std::vector<Position> positions_of(const SpriteSet& set, const Image& image) {
  const std::vector<Position> grid{{0, 0}, {300, 0}, {0, 180}, {300, 180}};
  if (&image == &set.thanks_picture) return {{45, 90}};
  if (&image == &set.victory_picture) return {{100, 85}};
  if (&image == &set.title_picture) return {{30, 0}};
  if (&image == &set.menu_picture) return {{120, 102}};
  if (&image == &set.defeat_picture) return {{110, 80}};
  if (&image == &set.end_picture) return {{135, 80}};
  if (&image == &set.menu_cursor) return {{104, 104}, {104, 112}, {104, 120}};
  return grid;
}

bool fills_a_cell(const SpriteSet& set, const Image& image) {
  for (const Image* hero : {&set.hero_stand_left, &set.hero_walk_left, &set.hero_stand_right, &set.hero_walk_right,
                            &set.hero_air_right, &set.hero_air_left, &set.hero_jump_right, &set.hero_jump_left}) {
    if (&image == hero) return true;
  }
  return &image >= &set.tile_images[1] && &image <= &set.tile_images[9];
}

TEST_F(ShippedData, EverySpriteLoadsAndFitsWhereItIsDrawn) {
  load_sprites();
  set_screen_mode(pc, ScreenMode::Graphics320x200);
  for (const SpriteRole& role : sprite_roles()) {
    SCOPED_TRACE(role.file);
    const Image& image = sprite_image(sprites, role);
    EXPECT_GE(image.width(), 1);
    EXPECT_GE(image.height(), 1);
    if (fills_a_cell(sprites, image)) {
      // Tiles and hero poses fill one stage cell exactly.
      EXPECT_EQ(image.width(), 20);
      EXPECT_EQ(image.height(), 20);
    }
    for (const auto& [x, y] : positions_of(sprites, image)) {
      EXPECT_NO_THROW(put_image(pc, x, y, image, DrawMode::Copy)) << "at (" << x << ", " << y << ")";
    }
  }
}

TEST_F(ShippedData, MenuCursorSlotsDoNotOverlapAndClearTheMenuPicture) {
  load_sprites();
  // Slots 8 pixels apart, and the menu picture starts at x = 120.
  EXPECT_LE(sprites.menu_cursor.height(), 8);
  EXPECT_LE(104 + sprites.menu_cursor.width(), 120);
  set_screen_mode(pc, ScreenMode::Graphics320x200);
  for (const int y : {104, 112, 120}) put_image(pc, 104, y, sprites.menu_cursor, DrawMode::Copy);
  for (const int y : {104, 112, 120}) put_image(pc, 104, y, sprites.menu_cursor, DrawMode::Xor);
  EXPECT_TRUE(std::all_of(pc.framebuffer.begin(), pc.framebuffer.end(), [](std::uint8_t p) { return p == 0; }));
}

TEST_F(ShippedData, PaletteFileSetsAllColoursWithBlackFirst) {
  // Above the DAC's six bits: an entry the file did not set stays visible.
  pc.dac.fill(Rgb{255, 255, 255});
  load_palette_file(pc, "palettes\\kelpo.pal");
  EXPECT_EQ(pc.dac[0], (Rgb{0, 0, 0}));
  for (std::size_t i = 0; i < 256; ++i) {
    ASSERT_LE(pc.dac[i].red, 63) << "entry " << i << " not set";
  }
}

TEST_F(ShippedData, PictureLeavesTheColoursOfEverySpriteAsTheyWere) {
  // After the picture the fades keep the larger of its colours and the
  // game's, so for every index a sprite uses the game's must be the larger.
  load_sprites();
  set_screen_mode(pc, ScreenMode::Graphics320x200);
  load_palette_file(pc, "palettes\\kelpo.pal");
  const std::array<Rgb, 256> game = pc.dac;
  show_picture_file(pc, "tiles\\kelpon.bmp", 50, 0);
  EXPECT_TRUE(std::any_of(pc.framebuffer.begin(), pc.framebuffer.end(), [](std::uint8_t p) { return p != 0; }));
  EXPECT_TRUE(pc.files.open.empty());

  std::set<int> used;
  for (const SpriteRole& role : sprite_roles()) {
    const Image& image = sprite_image(sprites, role);
    for (int j = 0; j < image.height(); ++j) {
      for (int i = 0; i < image.width(); ++i) used.insert(image.pixel(i, j));
    }
  }
  for (const int index : used) {
    const Rgb& picture = pc.dac[static_cast<std::size_t>(index)];
    const Rgb& own = game[static_cast<std::size_t>(index)];
    EXPECT_TRUE(picture.red <= own.red && picture.green <= own.green && picture.blue <= own.blue)
        << "colour " << index << ": picture (" << int{picture.red} << ", " << int{picture.green} << ", "
        << int{picture.blue} << ") brighter than the game's (" << int{own.red} << ", " << int{own.green} << ", "
        << int{own.blue} << ")";
  }
}

}  // namespace
}  // namespace kelpo::testing
