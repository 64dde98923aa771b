// The asset build: what it writes, and the art it refuses because the game
// could not show it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "art/bmp.h"
#include "art/bsv.h"
#include "art/build.h"
#include "art/icon.h"
#include "art/png_io.h"
#include "art/roles.h"
#include "tools/tool_test_support.h"

namespace kelpo::art {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Tests read from here and write only to a scratch directory, so a source that a test changes has
// to be copied out first.
const fs::path shipped_assets = KELPO_ASSETS_DIR;

// A copy of the shipped sources, to spoil one of them.
fs::path copy_assets(const fs::path& scratch) {
  // The target directory is made first because the recursive copy creates only the last folder of
  // its destination path. A source folder that cannot be found throws here, which fails the test
  // before any build is tried.
  const fs::path copy = scratch / "assets";
  fs::create_directories(copy);
  for (const char* folder : {"palettes", "font", "sprites", "tiles", "pictures"})
    fs::copy(shipped_assets / folder, copy / folder, fs::copy_options::recursive);
  return copy;
}

// Replaces the file if it exists and creates it if not, so a case can either spoil a source or add
// a second one beside it. Binary mode keeps each newline as the single byte given.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A text drawing of the given size with every pixel colour 0: grid_of(21, 20) is the two heading
// lines and then 20 rows of 21 dots. Only its size can be wrong, so a size check is what refuses
// it.
std::string grid_of(int width, int height) {
  std::string text = "colour . 0\ngrid\n";
  for (int y = 0; y < height; ++y) text += std::string(static_cast<std::size_t>(width), '.') + "\n";
  return text;
}

// A maskable icon is cut to any shape that keeps the circle of 40 % of its
// side round its middle: the square is opaque, the hero inside that circle.
TEST(Icons, TheMaskableOnesAreOpaqueWithTheHeroInTheCircleEveryShapeKeeps) {
  const BuiltArt art = build_art(shipped_assets);
  for (const int size : web_icon_sizes) {
    const RgbaImage icon = maskable_icon_image(art, size);
    ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(size * size));
    int hero = 0;
    int outside = 0;
    int clear = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint32_t p = icon.pixels[static_cast<std::size_t>(y * size + x)];
        // The top byte is the opacity; anything under 0xFF lets what lies behind the icon show
        // through.
        if (p >> 24 != 0xFF) ++clear;
        // What is not exactly the background colour counts as hero, so a blended edge pixel must
        // lie inside the circle too.
        if (p == maskable_background) continue;
        ++hero;
        // Distances run from the middle of the pixel to the middle of the icon. With a side of
        // 192, the first column lies at 0.5 - 96 = -95.5 and the radius is 76.8; squares are
        // compared, so no root is needed.
        const double dx = x + 0.5 - size / 2.0;
        const double dy = y + 0.5 - size / 2.0;
        if (dx * dx + dy * dy > 0.4 * size * 0.4 * size) ++outside;
      }
    }
    EXPECT_EQ(clear, 0) << size;
    EXPECT_EQ(outside, 0) << size;
    // Without a least size, an icon of plain background would pass both checks above. At a side of
    // 192 the hero needs more than 3686 pixels.
    EXPECT_GT(hero, size * size / 10) << size << ": the hero, large enough to see";
  }
  // The plain ones: the hero on transparency, filling the square.
  const RgbaImage plain = icon_image(art, 192);
  // The first pixel is the top left corner, which the hero leaves fully transparent.
  EXPECT_EQ(plain.pixels.front() >> 24, 0U);
}

TEST(AssetBuild, WritesWhatTheGameReads) {
  ScratchDir scratch;
  const BuiltArt art = build_art(shipped_assets);
  write_run_dir(art, scratch.path / "run");
  for (const ArtRole& role : art_roles()) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(scratch.path / "run" / "tiles" / (std::string(role.stem) + ".bsv"));
    // Seven bytes of file header and four of width and height are read below, so a shorter file
    // must stop the test here.
    ASSERT_GE(bytes.size(), 11U) << role.stem;
    const int length = bytes[5] | bytes[6] << 8;
    // Both numbers are stored low byte first, and the width is in bits, eight to a pixel. A 20 x
    // 20 image has 160 in its width field, a data length of 4 + 400 = 404 and a file of 411 bytes.
    const int width = (bytes[7] | bytes[8] << 8) / 8, height = bytes[9] | bytes[10] << 8;
    EXPECT_EQ(bytes[0], 0xFD) << role.stem;
    EXPECT_EQ(length, 4 + width * height) << role.stem;
    EXPECT_EQ(bytes.size(), 7U + static_cast<std::size_t>(length)) << role.stem;
    EXPECT_LE(length, room_bytes(role)) << role.stem;
  }
  // The menu's cursor fits between x = 104 and the menu at x = 120, one slot high.
  const IndexedImage& cursor = art.images[23];
  EXPECT_LE(cursor.width, 16);
  EXPECT_LE(cursor.height, 8);

  const std::vector<std::uint8_t> pal = read_file_bytes(scratch.path / "run" / "palettes" / "kelpo.pal");
  const std::string text(pal.begin(), pal.end());
  // A search backwards from position 0 can match only at the start, so this tests how the text
  // begins.
  EXPECT_EQ(text.rfind("JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n", 0), 0U);
  // Three heading lines and 256 colours make 259 line ends, the last line's included; the equal
  // count of carriage returns below goes with them.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 259);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 259);

  const std::vector<std::uint8_t> bmp = read_file_bytes(scratch.path / "run" / "tiles" / "kelpon.bmp");
  // 1078 is the 14 byte file header, the 40 byte information header and 256 colours of 4 bytes.
  // The fields read below lie within it.
  ASSERT_GT(bmp.size(), 1078U);
  EXPECT_EQ(bmp[10] | bmp[11] << 8, 1078);  // pixels right after the 256 colours
  EXPECT_EQ(bmp[14], 40);                   // information header
  EXPECT_EQ(bmp[28], 8);                    // bits per pixel
  const int width = bmp[18] | bmp[19] << 8, height = bmp[22] | bmp[23] << 8;
  EXPECT_LE(width, picture_max_width);
  EXPECT_LE(height, picture_max_height);
  // Each row is filled up to a multiple of four bytes: a width of 221 would take 224, while 220
  // needs no filling.
  EXPECT_EQ(bmp.size(), 1078U + static_cast<std::size_t>((width + 3) / 4 * 4 * height));
  // Reading the file back compares every pixel, which the header checks cannot do: rows stored in
  // the wrong order would show up here.
  const BmpPicture picture = decode_bmp(bmp, "kelpon.bmp");
  EXPECT_EQ(picture.image, art.picture);
}

// After the picture, the game keeps the brighter of its colours and the
// picture's: for every index in use the game's must win, or win a tie.
TEST(AssetBuild, PictureColoursNeverOutshineTheGame) {
  const BuiltArt art = build_art(shipped_assets);
  // Gathers the colours of all the game's images together, since they share one palette: an index
  // used by a single pixel of one image is already bound by the rule.
  std::array<bool, 256> used{};
  for (const IndexedImage& image : art.images)
    for (std::uint8_t index : image.pixels) used[index] = true;
  for (std::size_t i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    // Dividing by 4 brings the picture's 0 to 255 down to the 0 to 63 of the screen's colour
    // levels. Each channel is compared by itself, so a colour that is darker overall still fails
    // if one channel is higher.
    EXPECT_LE(art.picture_colours[i].r / 4, dac_level(art.palette[i].r)) << i;
    EXPECT_LE(art.picture_colours[i].g / 4, dac_level(art.palette[i].g)) << i;
    EXPECT_LE(art.picture_colours[i].b / 4, dac_level(art.palette[i].b)) << i;
  }
}

// One way to spoil the sources and the complaint it must raise. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores. PrintTo makes a
// failure show that name instead of the raw bytes of the struct.
struct SpoiltCase {
  const char* name;
  std::function<void(const fs::path& assets)> spoil;
  const char* message;
  friend void PrintTo(const SpoiltCase& c, std::ostream* os) { *os << c.name; }
};

class AssetBuildRefuses : public ::testing::TestWithParam<SpoiltCase> {};

// The untouched sources build in the tests above, so the one change made to the copy is what the
// build must object to. Only an ArtError counts as a refusal; an exception of another type fails
// the test.
TEST_P(AssetBuildRefuses, SpoiltSource) {
  ScratchDir scratch;
  const fs::path assets = copy_assets(scratch.path);
  GetParam().spoil(assets);
  try {
    build_art(assets);
    FAIL() << "built without complaint";
  } catch (const ArtError& e) {
    // The expected text need only occur somewhere in the message, so a case can leave out what
    // stands before it.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// An indexed PNG picture with the game's own colours, but entry `index` white.
void picture_with_bright_colour(const fs::path& assets, int index) {
  // Each channel is set to 4 times its screen level, so that dividing by 4 gives exactly that
  // level back: level 48 is stored as 192, and the highest, 63, as 252, which still fits a byte.
  // The table thus ties with the game's colours everywhere except at the entry made white.
  const Palette palette = read_palette(assets / "palettes" / "kelpo.pal");
  Palette table{};
  for (std::size_t i = 0; i < 256; ++i)
    table[i] = {static_cast<std::uint8_t>(4 * dac_level(palette[i].r)), static_cast<std::uint8_t>(4 * dac_level(palette[i].g)),
                static_cast<std::uint8_t>(4 * dac_level(palette[i].b))};
  table[static_cast<std::size_t>(index)] = {255, 255, 255};
  // The drawn source has to go, because two sources for one image are refused and that error would
  // hide the one about colours.
  fs::remove(assets / "pictures" / "kelpon.pic");
  write_indexed_png(assets / "pictures" / "kelpon.png", IndexedImage(220, 200, 201), table);
}

// Each case should break one rule and keep the others, or a different complaint may come first.
// Several sizes miss their limit by a single pixel, such as 21 for 20 or 291 for 290, which pins
// down the limit itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetBuildRefuses,
    ::testing::Values(
        SpoiltCase{"tile_one_pixel_too_wide",
                   [](const fs::path& a) { write_text(a / "tiles" / "decore3.txt", grid_of(21, 20)); },
                   "decore3.bsv (tile 3): is 21x20, must be exactly 20x20"},
        SpoiltCase{"hero_pose_too_short",
                   [](const fs::path& a) { write_text(a / "sprites" / "olim2.txt", grid_of(20, 19)); },
                   "(hero walking, facing left): is 20x19, must be exactly 20x20"},
        SpoiltCase{"cursor_taller_than_its_slot",
                   [](const fs::path& a) { write_text(a / "sprites" / "select.txt", grid_of(12, 9)); },
                   "select.bsv (menu cursor, at (104, 104 + 8 per entry)): is 12x9, larger than the 16x8"},
        SpoiltCase{"title_wider_than_the_screen_allows",
                   [](const fs::path& a) { write_text(a / "pictures" / "titre.pic", "size 291 20\n"); },
                   "titre.bsv (title picture, at (30, 0)): is 291x20, larger than the 290x200"},
        SpoiltCase{"defeat_beyond_its_room",
                   [](const fs::path& a) { write_text(a / "pictures" / "perdux.pic", "size 200 41\n"); },
                   "perdux.bsv (defeat picture, at (110, 80)): 200x41 needs 8204 bytes, its room holds 8002"},
        SpoiltCase{"jump_pose_leaving_a_trail",
                   [](const fs::path& a) {
                     std::string grid = "colour . 0\ncolour o 88\ngrid\n";
                     // The size stays the required 20 x 20, and the only coloured pixel is the
                     // first one of row 3, the (0, 3) of the message.
                     for (int y = 0; y < 20; ++y) grid += (y == 3 ? "o" : ".") + std::string(19, '.') + "\n";
                     write_text(a / "sprites" / "solim.txt", grid);
                   },
                   "solim.bsv: pixel (0, 3) must be colour 0: a sideways jump leaves column 0"},
        SpoiltCase{"picture_too_tall",
                   [](const fs::path& a) { write_text(a / "pictures" / "kelpon.pic", "size 220 201\n"); },
                   "kelpon.bmp: is 220x201, larger than the 270x200"},
        SpoiltCase{"picture_brighter_where_a_sprite_draws",
                   [](const fs::path& a) { picture_with_bright_colour(a, 0); },
                   "colour 0 (255 255 255) is brighter than the game's, and merci.bsv uses it"},
        SpoiltCase{"palette_colour_0_not_black",
                   [](const fs::path& a) {
                     Palette p = read_palette(a / "palettes" / "kelpo.pal");
                     // Blue alone is raised, and just slightly: 8 comes to screen level 2 of 63,
                     // so a nearly black colour must be refused as well.
                     p[0] = {0, 0, 8};
                     write_palette(a / "palettes" / "kelpo.pal", p);
                   },
                   "colour 0 must be black"},
        SpoiltCase{"glyph_missing_from_the_font",
                   [](const fs::path& a) {
                     // The text command stands on the second line of the source, hence the 2 after
                     // the file name in the message.
                     write_text(a / "pictures" / "finx.pic", "size 50 20\ntext \"Fin~\" x=0 y=0 ramp=104-111\n");
                   },
                   "finx.pic:2: the font has no glyph for '~'"},
        SpoiltCase{"shadow_cut_by_the_right_edge",
                   [](const fs::path& a) {
                     // The stars test below builds the same lettering at the same place and width
                     // with shadow_x=0, so the shadow's single pixel to the right is what crosses
                     // the edge.
                     write_text(a / "pictures" / "finx.pic",
                                "size 50 60\ntext \"Fin\" x=1 y=0 scale=4 ramp=104-111 outline=96 shadow=112 shadow_x=1\n");
                   },
                   "finx.pic:2: text: the lettering, outline and shadow included, runs 1 pixel past the picture's right edge"},
        SpoiltCase{"outline_cut_by_the_top_edge",
                   [](const fs::path& a) {
                     // With y=0 the outline of this lettering starts at row 3, so y=-5 moves it to
                     // row -2, the 2 pixels of the message.
                     write_text(a / "pictures" / "finx.pic", "size 50 60\ntext \"Fin\" x=1 y=-5 scale=4 ramp=104-111 outline=96\n");
                   },
                   "finx.pic:2: text: the lettering, outline and shadow included, runs 2 pixels past the picture's top edge"},
        SpoiltCase{"sparkle_touching_a_letter_at_a_corner",
                   [](const fs::path& a) {
                     // The F's outline starts at (3, 3): the sparkle's lowest ray ends at (2, 2).
                     write_text(a / "pictures" / "finx.pic", "size 50 60\nsparkle x=2 y=0 size=2 colours=15,118\n"
                                                             "text \"Fin\" x=1 y=0 scale=4 ramp=104-111 outline=96\n");
                   },
                   "finx.pic:2: sparkle: its pixel (2, 2) touches the lettering; keep a pixel of black between them"},
        SpoiltCase{"colour_without_legend",
                   [](const fs::path& a) { write_text(a / "tiles" / "decore.txt", "colour . 0\ngrid\n..x\n...\n"); },
                   "decore.txt:3: column 3: character 'x' has no colour"},
        SpoiltCase{"mirror_of_itself",
                   [](const fs::path& a) { write_text(a / "sprites" / "rolim.txt", "mirror rolim\n"); },
                   "rolim: its source refers back to itself"},
        SpoiltCase{"two_sources_for_one_image",
                   [](const fs::path& a) { write_text(a / "tiles" / "decore4.png", ""); }, "decore4: two sources"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stars scattered after the lettering fill the black around it, but leave a
// pixel of black all round every letter, corners included.
TEST(AssetBuild, StarsKeepOffTheLetteringDrawnBeforeThem) {
  ScratchDir scratch;
  const fs::path assets = copy_assets(scratch.path);
  // The lettering uses colours 104 to 111, 96 and 112, so colour 15 marks a star and nothing else.
  // The fixed seed is there to give the same stars on each run.
  write_text(assets / "pictures" / "finx.pic",
             "size 50 60\ntext \"Fin\" x=1 y=0 scale=4 ramp=104-111 outline=96 shadow=112 shadow_x=0 shadow_y=2\n"
             "stars count=2000 seed=1 colours=15\n");
  const auto art = build_art(assets);
  const IndexedImage& end = art.images[5];
  // Makes sure that position 5 is still the image whose source was replaced; otherwise the counts
  // would be taken from another picture.
  ASSERT_EQ(std::string(art_roles()[5].stem), "finx");
  int stars = 0, by_letters = 0;
  for (int y = 0; y < end.height; ++y)
    for (int x = 0; x < end.width; ++x) {
      if (end.at(x, y) != 15) continue;
      ++stars;
      // Looks at the 3 x 3 block round the star, skipping what falls outside the image. The star
      // itself and neighbouring stars have colour 15 and do not count, so any other colour but
      // black is lettering.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (end.contains(x + dx, y + dy) && end.at(x + dx, y + dy) != 0 && end.at(x + dx, y + dy) != 15) ++by_letters;
    }
  // A build that drew few or no stars would keep clear of the letters trivially, so a good number
  // of them is required too.
  EXPECT_GT(stars, 500);
  EXPECT_EQ(by_letters, 0);
}

// Colours the sprites leave alone are the picture's to choose. (The
// palette file's own values would not do: the viewer's v / 4 can exceed the
// palette reader's round(v * 63 / 255), e.g. for 196.)
TEST(AssetBuild, PictureMayBrightenColoursNoImageUses) {
  ScratchDir scratch;
  const fs::path assets = copy_assets(scratch.path);
  // This is the change that is refused for colour 0, made to an index no image uses. Should an
  // image come to use 201, the build below would throw.
  picture_with_bright_colour(assets, 201);
  const BuiltArt art = build_art(assets);
  EXPECT_EQ(art.picture_colours[201], (Rgb8{255, 255, 255}));
}

}  // namespace
}  // namespace kelpo::art
