// Drawing images: Copy, Xor, and the wholly-on-screen rule.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <tuple>

#include "gfx/sprite_set.h"
#include "gfx_fixture.h"

namespace kelpo::testing {
namespace {

// Draws images with put_image on a 320 x 200 screen and checks the framebuffer pixel by pixel. The
// fixture lays down a varied background; a test usually keeps a copy of it in before, draws, and
// expects old pixels outside the image and copied or Xor-ed ones inside. The parameterised
// fixtures derive from PutImageTest and so start from the same screen. This function gives the
// image colours, from 1 to 250 and never 0, so that a copied pixel cannot pass for a cleared one.
std::uint8_t pattern(int i, int j) { return static_cast<std::uint8_t>(1 + (i * 7 + j * 13) % 250); }

class PutImageTest : public GfxTest {
 protected:
  PutImageTest() {
    set_screen_mode(pc, ScreenMode::Graphics320x200);
    // A busy background, so that leaving it alone and writing 0 differ.
    for (std::size_t p = 0; p < pc.framebuffer.size(); ++p) {
      // Neighbours in a row differ by 31 and a pixel differs from the one above it by 192, both
      // modulo 256, so a shift by one pixel either way shows.
      pc.framebuffer[p] = static_cast<std::uint8_t>(p * 31 % 256);
    }
  }
  std::uint8_t at(int x, int y) const { return pc.framebuffer[static_cast<std::size_t>(y * screen_width + x)]; }
};

TEST_F(PutImageTest, CopyThenXorLeavesColourZeroAndNothingElseChanges) {
  const Image image = make_image(20, 20, pattern);
  // A copy of the whole screen, not a reference; the later draws do not reach it.
  const auto before = pc.framebuffer;
  put_image(pc, 40, 60, image, DrawMode::Copy);
  EXPECT_EQ(at(40, 60), pattern(0, 0));
  EXPECT_EQ(at(59, 79), pattern(19, 19));
  put_image(pc, 40, 60, image, DrawMode::Xor);
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      const bool inside = x >= 40 && x < 60 && y >= 60 && y < 80;
      // Equal values Xor to 0, so after both draws the square is 0 whatever the background was.
      const std::uint8_t expected = inside ? 0 : before[static_cast<std::size_t>(y * screen_width + x)];
      ASSERT_EQ(at(x, y), expected) << "at (" << x << ", " << y << ")";
    }
  }
}

// A header claiming 13 x 5 in a room of 40 bytes: 36 pixels are stored,
// the last row and most of the one before it are not.
Image image_past_its_room() {
  // An upper index of 19 gives 2 * 20 = 40 bytes: 4 of header and 36 of pixels. Rows 0 and 1 take
  // 26 of them, which leaves columns 0 to 9 of row 2.
  Image image{19};
  // The width is kept in bits. 104 and 5 both fit the low byte of their 16-bit fields, so the high
  // bytes can stay 0.
  image.storage[0] = 13 * 8;
  image.storage[2] = 5;
  // Pixel n in reading order gets the value 4 + n, which the tests below use to tell which byte
  // was drawn.
  for (std::size_t p = 4; p < image.storage.size(); ++p) image.storage[p] = static_cast<std::uint8_t>(p);
  return image;
}

TEST_F(PutImageTest, CopyThenXorOfAnImagePastItsRoomLeavesColourZero) {
  // The Copy draws the pixels past the room as 0, the Xor leaves them.
  const Image image = image_past_its_room();
  const auto before = pc.framebuffer;
  put_image(pc, 50, 50, image, DrawMode::Copy);
  put_image(pc, 50, 50, image, DrawMode::Xor);
  // Covers the 13 x 5 rectangle and two pixels around it on each side.
  for (int y = 48; y < 57; ++y) {
    for (int x = 48; x < 65; ++x) {
      const bool inside = x >= 50 && x < 63 && y >= 50 && y < 55;
      const std::uint8_t expected = inside ? 0 : before[static_cast<std::size_t>(y * screen_width + x)];
      ASSERT_EQ(at(x, y), expected) << "at (" << x << ", " << y << ")";
    }
  }
}

TEST_F(PutImageTest, AnXorAfterSomethingDrewOverTheCopyXorsWhatIsThere) {
  const Image image = make_image(20, 20, pattern);
  put_image(pc, 40, 60, image, DrawMode::Copy);
  // Screen pixel (45, 65) is image pixel (5, 5), of colour 101.
  set_pixel(pc, 45, 65, 0xAB);
  put_image(pc, 40, 60, image, DrawMode::Xor);
  // The Xor must work on what the screen holds now: 0xAB ^ 0x65 = 0xCE. Taking the earlier Copy
  // for granted and writing 0 would fail here.
  EXPECT_EQ(at(45, 65), 0xAB ^ pattern(5, 5));
  EXPECT_EQ(at(44, 65), 0);
  // Drawn elsewhere in between: the copy is still all there, and goes to 0.
  put_image(pc, 40, 60, image, DrawMode::Copy);
  // Covers 100 to 119 both ways, clear of the first copy at 40 to 59 by 60 to 79.
  put_image(pc, 100, 100, image, DrawMode::Copy);
  put_image(pc, 40, 60, image, DrawMode::Xor);
  EXPECT_EQ(at(45, 65), 0);
  EXPECT_EQ(at(100, 100), pattern(0, 0));
}

TEST_F(PutImageTest, XorTwiceRestoresAndXorWithZeroLeavesTheScreen) {
  // Every third column is 0 and the others are not, so one image holds both pixels that change the
  // screen and pixels that must not.
  const Image image = make_image(13, 7, [](int i, int j) { return static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i + j); });
  const auto before = pc.framebuffer;
  put_image(pc, 100, 100, image, DrawMode::Xor);
  EXPECT_EQ(at(100, 100), before[100 * screen_width + 100]);  // a colour-0 pixel
  // Without this, an Xor that draws nothing would pass the final comparison.
  EXPECT_NE(pc.framebuffer, before);
  put_image(pc, 100, 100, image, DrawMode::Xor);
  EXPECT_EQ(pc.framebuffer, before);
}

TEST_F(PutImageTest, PixelsBeyondTheImageInItsRoomAreNotDrawn) {
  Image image = make_image(3, 2, pattern, 20);
  // The six pixels take bytes 4 to 9. The rest of the room gets a filler that would show if
  // drawing went by the room instead of the header.
  std::fill(image.storage.begin() + 4 + 6, image.storage.end(), std::uint8_t{0xEE});
  const auto before = pc.framebuffer;
  put_image(pc, 0, 0, image, DrawMode::Copy);
  EXPECT_EQ(at(2, 1), pattern(2, 1));
  // The first pixel to the right of the image, and on the next line the first one below it.
  EXPECT_EQ(at(3, 0), before[3]);
  EXPECT_EQ(at(0, 2), before[2 * screen_width]);
}

TEST_F(PutImageTest, PixelsPastTheRoomCopyAsColourZeroAndXorAsNothing) {
  const Image image = image_past_its_room();
  const auto before = pc.framebuffer;
  put_image(pc, 50, 50, image, DrawMode::Xor);
  // Row 2 starts at pixel 2 * 13 = 26, so its first colour is 30.
  EXPECT_EQ(at(50, 52), before[52 * screen_width + 50] ^ (4 + 26));
  // Pixel 35, the last one stored, of colour 39. Column 10 next to it is pixel 36, already past
  // the room.
  EXPECT_EQ(at(59, 52), before[52 * screen_width + 59] ^ (4 + 35));
  EXPECT_EQ(at(60, 52), before[52 * screen_width + 60]);
  EXPECT_EQ(at(62, 54), before[54 * screen_width + 62]);
  put_image(pc, 50, 50, image, DrawMode::Copy);
  EXPECT_EQ(at(59, 52), 4 + 35);
  EXPECT_EQ(at(60, 52), 0);
  EXPECT_EQ(at(62, 54), 0);
  // Column 63 is outside the claimed width of 13, so not even the 0 for absent pixels may reach
  // it.
  EXPECT_EQ(at(63, 54), before[54 * screen_width + 63]);
}

struct Placement {
  const char* name;
  int width;
  int height;
  int x;
  int y;
  // When false, both modes must throw and leave the screen as it was.
  bool drawn;
};

// Test names and messages show the case by its name.
void PrintTo(const Placement& c, std::ostream* out) { *out << c.name; }

class PutImagePlacement : public PutImageTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PutImagePlacement, DrawsOnlyWhenWhollyOnScreen) {
  const Placement& p = GetParam();
  Image image = make_image(p.width, p.height, pattern, 500);
  // The role and file serve the error report only; the checks on GameError below look for them.
  image.role = "test_role";
  image.file = "tiles\\test.bsv";
  const auto before = pc.framebuffer;
  if (p.drawn) {
    put_image(pc, p.x, p.y, image, DrawMode::Copy);
    EXPECT_EQ(at(p.x, p.y), pattern(0, 0));
    // The opposite corner, so both ends of the image are known to be in place.
    EXPECT_EQ(at(p.x + p.width - 1, p.y + p.height - 1), pattern(p.width - 1, p.height - 1));
    return;
  }
  for (const DrawMode mode : {DrawMode::Copy, DrawMode::Xor}) {
    try {
      put_image(pc, p.x, p.y, image, mode);
      // Reached only if put_image returned; it fails the test and leaves it.
      FAIL() << "drawn";
    } catch (const GameError& error) {
      EXPECT_EQ(error.message, "Illegal function call");
      // The report says what was drawn, how big it is and where.
      EXPECT_EQ(error.file, "tiles\\test.bsv");
      const std::string size_and_place = "test_role " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                                         " pixels at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // detail begins with that text; more may follow.
      EXPECT_EQ(error.detail.rfind(size_and_place, 0), 0U) << error.detail;
    }
    // An image that is refused must not be drawn in part, so the check has to come before the
    // first pixel is written.
    EXPECT_EQ(pc.framebuffer, before);
  }
}

// The drawn cases touch the edges exactly: 300 + 20 = 320 and 180 + 20 = 200. Each OneBeyond case
// moves one pixel further on one axis.
INSTANTIATE_TEST_SUITE_P(
    Edges, PutImagePlacement,
    ::testing::Values(Placement{"BottomRightCorner", 20, 20, 300, 180, true},
                      Placement{"TopLeftCorner", 20, 20, 0, 0, true},
                      Placement{"WholeScreen", 320, 200, 0, 0, true},
                      Placement{"OnePixel", 1, 1, 319, 199, true},
                      Placement{"OneBeyondRight", 20, 20, 301, 180, false},
                      Placement{"OneBeyondBottom", 20, 20, 300, 181, false},
                      Placement{"LeftOfScreen", 20, 20, -1, 0, false},
                      Placement{"AboveScreen", 20, 20, 0, -1, false},
                      Placement{"WiderThanScreen", 321, 1, 0, 0, false},
                      Placement{"WidthZero", 0, 20, 10, 10, false},
                      Placement{"HeightZero", 20, 0, 10, 10, false}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST_F(PutImageTest, WidthIsWidthBitsOverEightRoundedDown) {
  // 7 bits wide is less than one pixel: nothing to draw.
  Image image = make_image(4, 4, pattern);
  put_le16(image.storage, 0, 7);
  // 7 / 8 is 0, which is refused like the WidthZero placement.
  EXPECT_THROW(put_image(pc, 0, 0, image, DrawMode::Copy), GameError);
  // 39 bits is 4 pixels, so the fifth column of the screen keeps its colour.
  put_le16(image.storage, 0, 39);
  const std::uint8_t fifth = at(4, 0);
  put_image(pc, 0, 0, image, DrawMode::Copy);
  EXPECT_EQ(at(3, 0), pattern(3, 0));
  EXPECT_EQ(at(4, 0), fifth);
}

// Rows are drawn a few bytes at a time, the last piece ending with the row
// and sharing bytes with the one before: every width must still leave each
// pixel of the row copied, or Xor-ed, once, and the pixels beside it alone.
class PutImageWidths : public PutImageTest, public ::testing::WithParamInterface<std::tuple<int, DrawMode>> {};

TEST_P(PutImageWidths, EveryPixelOnceAndNothingBeside) {
  const auto [width, mode] = GetParam();
  const int height = 3;
  // Width 49 is drawn at x = 7; width 320 leaves no room and starts at 0.
  const int x = screen_width - width >= 7 ? 7 : 0;  // off the 16-byte grid where there is room
  Image image = make_image(width, height, pattern, width * height);
  const auto before = pc.framebuffer;
  put_image(pc, x, 5, image, mode);
  for (int y = 4; y <= 5 + height; ++y) {
    for (int i = 0; i < screen_width; ++i) {
      const std::uint8_t old = before[static_cast<std::size_t>(y * screen_width + i)];
      const bool inside = i >= x && i < x + width && y >= 5 && y < 5 + height;
      // Also worked out for pixels outside the image, where the value is meaningless; inside
      // decides below whether it is used.
      const std::uint8_t drawn = static_cast<std::uint8_t>(
          mode == DrawMode::Copy ? pattern(i - x, y - 5) : old ^ pattern(i - x, y - 5));
      ASSERT_EQ(at(i, y), inside ? drawn : old) << "at (" << i << ", " << y << ")";
    }
  }
}

// Widths just below, at and just above 4, 8, 16, 32 and 48, each in both modes, since that is
// where the number of pieces in a row changes.
INSTANTIATE_TEST_SUITE_P(
    Widths, PutImageWidths,
    ::testing::Combine(::testing::Values(1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 20, 31, 32, 33, 40, 47, 48, 49, 320),
                       ::testing::Values(DrawMode::Copy, DrawMode::Xor)),
    [](const auto& info) {
      return std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) == DrawMode::Copy ? "_copy" : "_xor");
    });

// A copy drawn again over itself may be left out; whatever drew in between
// must still be drawn over, and the drawing log still sees both copies.
struct Between {
  const char* name;
  // Gets the image itself, not a copy, so that a case can change its contents between the two
  // draws.
  std::function<void(Platform&, Image&, GfxTest&)> draw;
};

class CopyAgain : public PutImageTest, public ::testing::WithParamInterface<Between> {
 public:
  // Makes the fixture's protected write_file reachable for the lambdas in the table below, which
  // are not members.
  void write(const std::string& relative, const Bytes& bytes) { write_file(relative, bytes); }
};

TEST_P(CopyAgain, TheSecondCopyCoversWhatWasDrawnBetween) {
  Image image = make_image(20, 20, pattern);
  std::vector<DrawCall> log;
  // The platform keeps a pointer to this local vector, so all drawing has to happen within the
  // test body.
  pc.draw_log = &log;
  put_image(pc, 40, 60, image, DrawMode::Copy);
  GetParam().draw(pc, image, *this);
  put_image(pc, 40, 60, image, DrawMode::Copy);
  for (int j = 0; j < 20; ++j) {
    // Compares with the image as it is now and not with pattern, because one case loads new pixels
    // into it.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(at(40 + i, 60 + j), image.pixel(i, j)) << "at (" << i << ", " << j << ")";
  }
  // Guards front and back, and demands an entry for each of the two copies even when nothing was
  // drawn between.
  ASSERT_GE(log.size(), 2U);
  EXPECT_EQ(log.front().image, &image);
  EXPECT_EQ(log.back().image, &image);
  EXPECT_EQ(log.back().mode, DrawMode::Copy);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, CopyAgain,
    ::testing::Values(
        Between{"nothing", [](Platform&, Image&, GfxTest&) {}},
        Between{"set_pixel", [](Platform& pc, Image&, GfxTest&) { set_pixel(pc, 45, 65, 0xAB); }},
        Between{"set_pixel_row",
                [](Platform& pc, Image&, GfxTest&) {
                  const std::uint8_t row[] = {1, 2, 3, 4, 5, 6, 7, 8};
                  // Columns 36 to 43: four pixels left of the image and four on it.
                  set_pixel_row(pc, 36, 70, row, 8);
                }},
        Between{"xor_of_itself", [](Platform& pc, Image& image, GfxTest&) { put_image(pc, 40, 60, image, DrawMode::Xor); }},
        Between{"copy_of_another",
                [](Platform& pc, Image&, GfxTest&) {
                  // Static, because the log records the address of the image and is read after
                  // this lambda has returned.
                  static const Image other = make_image(10, 10, [](int, int) { return std::uint8_t{0xCD}; });
                  put_image(pc, 45, 65, other, DrawMode::Copy);
                }},
        Between{"copy_elsewhere", [](Platform& pc, Image& image, GfxTest&) { put_image(pc, 50, 70, image, DrawMode::Copy); }},
        Between{"clear_screen", [](Platform& pc, Image&, GfxTest&) { clear_screen(pc); }},
        Between{"image_reloaded",
                [](Platform& pc, Image& image, GfxTest& test) {
                  // The Image keeps its address while its pixels become 181 to 219, so knowing the
                  // image by its address is not enough to leave the second copy out.
                  const Bytes block = image_block(20, 20, [](int i, int j) { return static_cast<std::uint8_t>(200 + i - j); });
                  // The cast holds because the test body passes its own CopyAgain object.
                  static_cast<CopyAgain&>(test).write("tiles/olim.bsv", image_file(block, static_cast<int>(block.size())));
                  load_image_file(pc, "tiles\\olim.bsv", image);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo::testing
