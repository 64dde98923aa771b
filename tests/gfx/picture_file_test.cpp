// The picture viewer: colours, row padding, chunks, clipping, short files.
#include "gfx/picture_file.h"

#include <gtest/gtest.h>

#include <ostream>

#include "gfx_fixture.h"

namespace kelpo::testing {
namespace {

// Builds 8-bit BMP files in memory, lets show_picture_file draw them and compares the framebuffer
// and the DAC with what the file's bytes should give. The pixels come from pattern and the colours
// from colour_table; bmp joins them, and show writes the file and calls the viewer. On the other
// side expected_screen works out the same picture pixel by pixel, and screen_is reports where the
// two first part. The screen is filled with this background value beforehand, so that a pixel left
// alone can be told from one drawn as 0.
constexpr std::uint8_t background = 0x77;

// Picture pixel (x, row from the top): never 0, so that 0 means "read past the end".
std::uint8_t pattern(int x, int row) { return static_cast<std::uint8_t>(1 + (x * 3 + row * 5) % 254); }

// BMP rows are stored in multiples of four bytes: 221 pixels take 221 + 4 - 1 = 224 bytes, while
// 220 need no padding.
int row_length(int width) { return width % 4 != 0 ? width + 4 - width % 4 : width; }

// The three channels of an entry differ, so that a viewer mixing up their order is caught: entry 9
// is blue 9, green 246, red 63.
Bytes colour_table() {
  Bytes table;
  for (int i = 0; i < 256; ++i) {
    table.push_back(static_cast<std::uint8_t>(i));        // blue
    table.push_back(static_cast<std::uint8_t>(255 - i));  // green
    // Wraps within the byte: 255 * 7 = 1785 is stored as 249.
    table.push_back(static_cast<std::uint8_t>(i * 7));    // red
    table.push_back(0xEE);                                // reserved, unused
  }
  return table;
}

// An 8-bit BMP with a 40-byte information header, rows bottom first.
Bytes bmp(int width, int height, const Bytes& table = colour_table()) {
  Bytes file;
  // 1078 is 54 header bytes plus 256 entries of 4. The clamps keep a negative size from turning
  // into a huge unsigned one.
  file.reserve(1078 + static_cast<std::size_t>(std::max(height, 0) * row_length(std::max(width, 0))));
  // Header fields not set below stay 0, which in a BMP also means no compression and a full colour
  // table.
  file.resize(54, 0);
  file[0] = 'B';
  file[1] = 'M';
  file[10] = 0x36;
  file[11] = 0x04;  // pixel data at 1078
  file[14] = 40;
  // Each size is a 32-bit field written as two halves; a negative one needs 0xFFFF above: -220 is
  // 0xFF24, then 0xFFFF.
  put_le16(file, 18, width & 0xFFFF);
  put_le16(file, 20, width < 0 ? 0xFFFF : 0);
  put_le16(file, 22, height & 0xFFFF);
  put_le16(file, 24, height < 0 ? 0xFFFF : 0);
  file[26] = 1;
  file[28] = 8;
  file.insert(file.end(), table.begin(), table.end());
  // The last picture row goes first. Padding bytes are 0xDD, so that padding taken for pixels
  // shifts or spoils the picture.
  for (int row = height - 1; row >= 0; --row) {
    for (int x = 0; x < row_length(width); ++x) {
      file.push_back(x < width ? pattern(x, row) : 0xDD);
    }
  }
  return file;
}

class PictureFileTest : public GfxTest {
 protected:
  PictureFileTest() {
    set_screen_mode(pc, ScreenMode::Graphics320x200);
    // Comes after the mode change, so the background holds whatever that call does to the
    // framebuffer.
    pc.framebuffer.fill(background);
  }

  // The two spellings must name the same file: it is written with a slash and opened with the
  // game's backslash.
  void show(const Bytes& file, int x0 = 50, int y0 = 0) {
    write_file("tiles/kelpon.bmp", file);
    show_picture_file(pc, "tiles\\kelpon.bmp", static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0));
  }

  // The screen a viewer should leave: each picture pixel that lands on the
  // screen left of column 320 and above row 200, 0 where the file ran out.
  static std::array<std::uint8_t, 64000> expected_screen(int width, int height, int x0, int y0,
                                                          std::size_t file_size) {
    std::array<std::uint8_t, 64000> screen{};
    screen.fill(background);
    for (int row = 0; row < height; ++row) {
      for (int x = 0; x < width; ++x) {
        const int sx = x0 + x;
        const int sy = y0 + row;
        if (sx < 0 || sy < 0 || sx >= 320 || sy >= 200) continue;
        // Row 0 lies furthest into the file. In a 220 x 150 picture it starts at 1078 + 149 * 220
        // = 33858, and row 149 at 1078.
        const std::size_t offset = 1078 + static_cast<std::size_t>(height - 1 - row) *
                                              static_cast<std::size_t>(row_length(width)) +
                                   static_cast<std::size_t>(x);
        // A pixel the file lacks is still drawn, as 0; only places outside the picture keep the
        // background.
        screen[static_cast<std::size_t>(sy * 320 + sx)] = offset < file_size ? pattern(x, row) : 0;
      }
    }
    return screen;
  }

  ::testing::AssertionResult screen_is(const std::array<std::uint8_t, 64000>& expected) const {
    // Stops at the first difference, so a broken picture gives one readable message instead of
    // thousands.
    for (std::size_t p = 0; p < expected.size(); ++p) {
      if (pc.framebuffer[p] != expected[p]) {
        return ::testing::AssertionFailure() << "first difference at (" << p % 320 << ", " << p / 320 << "): "
                                             << int{pc.framebuffer[p]} << " instead of " << int{expected[p]};
      }
    }
    return ::testing::AssertionSuccess();
  }
};

struct Layout {
  const char* name;
  int width;
  int height;
  // Where the picture's top left corner goes; it may be negative or past the screen.
  int x0;
  int y0;
};

// Test names and messages show the case by its name.
void PrintTo(const Layout& c, std::ostream* out) { *out << c.name; }

class PictureLayout : public PictureFileTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(PictureLayout, DrawsEveryPixelThatLandsOnScreen) {
  const Layout& l = GetParam();
  const Bytes file = bmp(l.width, l.height);
  show(file, l.x0, l.y0);
  // The whole file is there, so no expected pixel falls back to 0 here.
  EXPECT_TRUE(screen_is(expected_screen(l.width, l.height, l.x0, l.y0, file.size())));
  EXPECT_TRUE(pc.files.open.empty());
}

// TallFromAboveTheTop shows picture rows 400 to 599 and columns 30 to 99 only. In
// RowLongerThanAChunkPadded the 32765 pixels are stored as 32768 bytes, and y0 = 197 puts the
// third row on the last screen line.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureLayout,
    ::testing::Values(Layout{"Width220NoPad", 220, 10, 50, 0}, Layout{"Width221Pad3", 221, 10, 50, 0},
                      Layout{"Width222Pad2", 222, 10, 50, 0}, Layout{"Width223Pad1", 223, 10, 50, 0},
                      // 148 rows per chunk: the second chunk holds rows 1 and 0.
                      Layout{"TwoChunks220x150", 220, 150, 50, 0},
                      Layout{"Wide300", 300, 20, 50, 0},
                      // The first two chunks lie wholly below the screen.
                      Layout{"Tall220x500", 220, 500, 50, 0}, Layout{"Tall220x500Lower", 220, 500, 0, 120},
                      Layout{"FullScreen", 320, 200, 0, 0}, Layout{"OffTheTopLeft", 40, 30, -10, -5},
                      // Only a band in the middle of a chunk lands on screen, or nothing does.
                      Layout{"TallFromAboveTheTop", 100, 700, -30, -400}, Layout{"RightOfTheScreen", 40, 30, 320, 0},
                      Layout{"BelowTheScreen", 40, 30, 0, 200},
                      // Rows longer than a chunk: each read and drawn alone.
                      Layout{"RowLongerThanAChunk", 32767, 3, 50, 0},
                      Layout{"RowLongerThanAChunkPadded", 32765, 3, 50, 197}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Checks the corners against fixed coordinates, without the arithmetic of expected_screen: 50 +
// 219 = 269.
TEST_F(PictureFileTest, CoversColumns50To269AndRows0To149) {
  show(bmp(220, 150));
  const auto at = [this](int x, int y) { return pc.framebuffer[static_cast<std::size_t>(y * 320 + x)]; };
  EXPECT_EQ(at(50, 0), pattern(0, 0));
  EXPECT_EQ(at(269, 149), pattern(219, 149));
  EXPECT_EQ(at(49, 0), background);
  EXPECT_EQ(at(270, 0), background);
  EXPECT_EQ(at(50, 150), background);
}

TEST_F(PictureFileTest, LoadsEveryColourAsItsTopSixBits) {
  Bytes table = colour_table();
  table[4 * 9] = 255;      // blue
  table[4 * 9 + 1] = 128;  // green
  table[4 * 9 + 2] = 3;    // red
  show(bmp(8, 2, table));
  // Rgb lists red first, the file blue first. Dividing by 4 takes 3, 128 and 255 to 0, 32 and 63.
  EXPECT_EQ(pc.dac[9], (Rgb{0, 32, 63}));
  for (std::size_t i = 0; i < 256; ++i) {
    if (i == 9) continue;
    const Rgb expected{static_cast<std::uint8_t>((i * 7 % 256) / 4), static_cast<std::uint8_t>((255 - i) / 4),
                       static_cast<std::uint8_t>(i / 4)};
    ASSERT_EQ(pc.dac[i], expected) << "entry " << i;
  }
}

struct Empty {
  const char* name;
  int width;
  int height;
};

void PrintTo(const Empty& c, std::ostream* out) { *out << c.name; }

class PictureWithoutPixels : public PictureFileTest, public ::testing::WithParamInterface<Empty> {};

TEST_P(PictureWithoutPixels, LoadsTheColoursAndDrawsNothing) {
  // The file is built with negative sizes clamped to 0, then the low halves of the size fields are
  // overwritten. The high halves stay 0, so -150 is stored as 0xFF6A and is negative only when
  // those 16 bits are read as signed.
  Bytes file = bmp(std::max(GetParam().width, 0), std::max(GetParam().height, 0));
  put_le16(file, 18, GetParam().width & 0xFFFF);
  put_le16(file, 22, GetParam().height & 0xFFFF);
  file.resize(file.size() + 4000, 5);  // pixels that must not be drawn
  show(file);
  // The colours are loaded even though nothing is drawn: red is 249 / 4 = 62.
  EXPECT_EQ(pc.dac[255], (Rgb{static_cast<std::uint8_t>((255 * 7 % 256) / 4), 0, 63}));
  EXPECT_TRUE(std::all_of(pc.framebuffer.begin(), pc.framebuffer.end(), [](std::uint8_t p) { return p == background; }));
  EXPECT_TRUE(pc.files.open.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureWithoutPixels,
                         ::testing::Values(Empty{"HeightZero", 220, 0}, Empty{"HeightNegative", 220, -150},
                                           Empty{"WidthZero", 0, 150}, Empty{"WidthNegative", -220, 150}),
                         [](const ::testing::TestParamInfo<Empty>& info) { return std::string(info.param.name); });

TEST_F(PictureFileTest, PixelsMissingFromTheFileAreDrawnAsZero) {
  Bytes file = bmp(220, 150);
  // Leaves rows 149 to 75 whole and the first 100 pixels of row 74.
  file.resize(1078 + 220 * 75 + 100);  // the bottom 75 rows and a bit
  show(file);
  EXPECT_TRUE(screen_is(expected_screen(220, 150, 50, 0, file.size())));
  EXPECT_EQ(pc.framebuffer[50], 0);  // the top row was not in the file
}

TEST_F(PictureFileTest, FileEndingInsideTheColourTableGivesBlackForTheRest) {
  Bytes file = bmp(4, 4);
  // Keeps entries 0 to 9 whole and cuts off everything after them, pixels included.
  file.resize(54 + 4 * 10);
  // A colour other than black, so that the black entries checked below must have been written by
  // the viewer.
  pc.dac.fill(Rgb{1, 1, 1});
  show(file);
  EXPECT_EQ(pc.dac[9], (Rgb{static_cast<std::uint8_t>(63 / 4), static_cast<std::uint8_t>(246 / 4), 2}));
  EXPECT_EQ(pc.dac[10], (Rgb{0, 0, 0}));
  EXPECT_EQ(pc.dac[255], (Rgb{0, 0, 0}));
  EXPECT_EQ(pc.framebuffer[50], 0);
}

TEST_F(PictureFileTest, MissingFileStops) {
  // Another file makes the directory exist, so it is the missing name alone that stops the viewer.
  write_file("tiles/other.bmp", bmp(4, 4));
  EXPECT_THROW(show_picture_file(pc, "tiles\\kelpon.bmp", 50, 0), GameError);
}

}  // namespace
}  // namespace kelpo::testing
