/*
 * Drives a headless PC through its text, pixel and palette calls and checks the result, either in
 * the machine's state or in the picture render_screen() makes. A test builds its own HeadlessPc,
 * so nothing carries over from one to the next. Text tests read cells and cursor, pixel tests set
 * the graphics mode first and then read the framebuffer, and render tests follow a character
 * through its attribute and the palette to a final colour.
 */
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/font.h"

namespace kelpo {
namespace {

using testing::HeadlessPc;

// Row and column count from 1 while cells are stored row after row from 0: with 80 columns, row 2
// column 1 is cell 80.
char cell_char(const Platform& pc, int row, int column) {
  return static_cast<char>(pc.text.cells[static_cast<std::size_t>((row - 1) * text_columns + column - 1)].character);
}

TEST(PrintText, FullRowThenLineEndLeavesNoEmptyRow) {
  HeadlessPc h;
  // The 80th character leaves the wrap pending, so the line end moves the cursor to row 2, not 3.
  print_text(h.pc, std::string(80, '#'), true);
  print_text(h.pc, "next", false);
  EXPECT_EQ(cell_char(h.pc, 1, 80), '#');
  EXPECT_EQ(cell_char(h.pc, 2, 1), 'n');
  EXPECT_EQ(h.pc.text.cursor_row, 2);
  EXPECT_EQ(h.pc.text.cursor_column, 5);
}

TEST(PrintText, WrapWaitsForTheNextCharacter) {
  HeadlessPc h;
  set_cursor(h.pc, 3, 79);
  print_text(h.pc, "ab", false);
  // Both on row 3; the cursor has not yet moved on.
  EXPECT_EQ(cell_char(h.pc, 3, 80), 'b');
  EXPECT_EQ(h.pc.text.cursor_row, 3);
  print_text(h.pc, "c", false);
  EXPECT_EQ(cell_char(h.pc, 4, 1), 'c');
}

TEST(PrintText, TitleBarOfThreePiecesFillsRowOne) {
  HeadlessPc h;
  set_text_colour(h.pc, 15, 4);
  print_text(h.pc, std::string(29, ' '), false);
  print_text(h.pc, std::string(22, 'T'), false);
  print_text(h.pc, std::string(29, ' '), true);
  set_text_colour(h.pc, 15, 0);
  print_text(h.pc, "row two", true);
  EXPECT_EQ(cell_char(h.pc, 2, 1), 'r');
  // The background is the high four bits and the foreground the low four: 4 and 15 give 0x4F.
  // Cells 79 and 80 are the last of row 1 and the first of row 2.
  EXPECT_EQ(h.pc.text.cells[79].attribute, 0x4F);
  EXPECT_EQ(h.pc.text.cells[80].attribute, 0x0F);
}

TEST(PrintText, LineEndOnTheLastRowScrolls) {
  HeadlessPc h;
  print_text(h.pc, "top", true);
  set_cursor(h.pc, 25, 1);
  print_text(h.pc, "bottom", true);
  EXPECT_EQ(cell_char(h.pc, 24, 1), 'b');
  EXPECT_EQ(cell_char(h.pc, 1, 1), ' ');
  EXPECT_EQ(h.pc.text.cursor_row, 25);
}

TEST(SetPixel, PointsOffScreenAreIgnored) {
  HeadlessPc h;
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  // These lie one step outside each side. Unchecked, (320, 5) would be index 5 * 320 + 320 and
  // light the start of row 6.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {320, 5}, {5, 200}}) set_pixel(h.pc, x, y, 9);
  set_pixel(h.pc, 319, 199, 9);
  EXPECT_EQ(std::count(h.pc.framebuffer.begin(), h.pc.framebuffer.end(), 9), 1);
  EXPECT_EQ(h.pc.framebuffer.back(), 9);
}

TEST(SetPixelRow, DrawsWhatSetPixelDrawsOneByOne) {
  std::vector<std::uint8_t> colours(400);
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint8_t>(1 + i % 250);
  // Inside, clipped left, right or both, wholly off either side, rows off the screen, empty.
  for (auto [x, y, count] : {std::tuple{10, 5, 30}, {-7, 0, 20}, {300, 199, 40}, {-20, 100, 400}, {-30, 50, 30},
                             {320, 50, 5}, {0, -1, 10}, {0, 200, 10}, {5, 5, 0}}) {
    HeadlessPc one_by_one;
    HeadlessPc by_row;
    set_screen_mode(one_by_one.pc, ScreenMode::Graphics320x200);
    set_screen_mode(by_row.pc, ScreenMode::Graphics320x200);
    for (int i = 0; i < count; ++i) set_pixel(one_by_one.pc, x + i, y, colours[static_cast<std::size_t>(i)]);
    // Clipping on the left must skip colours too: with x = -20 and 400 colours, column 0 shows
    // colours[20] and column 319 shows colours[339].
    set_pixel_row(by_row.pc, x, y, colours.data(), count);
    EXPECT_EQ(by_row.pc.framebuffer, one_by_one.pc.framebuffer) << "at (" << x << ", " << y << "), " << count;
  }
}

TEST(Dac, WritesKeepSixBitsAndModesLoadTheirColours) {
  HeadlessPc h;
  // Text mode: attribute colour 6 (brown) is DAC entry 20, dark yellow.
  EXPECT_EQ(dac_read(h.pc, attribute_dac_entry(6)), (Rgb{42, 21, 0}));
  EXPECT_EQ(dac_read(h.pc, attribute_dac_entry(15)), (Rgb{63, 63, 63}));
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  EXPECT_EQ(dac_read(h.pc, 15), (Rgb{63, 63, 63}));
  EXPECT_EQ(dac_read(h.pc, 32), (Rgb{0, 0, 63}));
  EXPECT_EQ(dac_read(h.pc, 40), (Rgb{63, 0, 0}));
  EXPECT_EQ(dac_read(h.pc, 44), (Rgb{63, 63, 0}));
  // 300 - 256 = 44 and 74 - 64 = 10, while the low six bits of 0x1FF and of -1 are all set, giving
  // 63.
  dac_write(h.pc, 300, 64 + 10, 0x1FF, -1);  // index and components as bytes, six bits kept
  EXPECT_EQ(dac_read(h.pc, 44), (Rgb{10, 63, 63}));
}

TEST(Render, TextCellsGoThroughTheAttributeMapping) {
  HeadlessPc h;
  set_text_colour(h.pc, 14, 4);
  print_text(h.pc, "\xDB", false);  // full block: foreground everywhere
  print_text(h.pc, " ", false);     // background only
  RgbPicture shown = render_screen(h.pc);
  ASSERT_EQ(shown.width, 720);
  ASSERT_EQ(shown.height, 400);
  // A cell is 9 pixels wide: x = 3 lies in the first cell, 8 is its ninth column and 12 is in the
  // second cell.
  EXPECT_EQ(shown.pixels[8 * 720 + 3], 0xFFFF55U);  // yellow is entry 62
  EXPECT_EQ(shown.pixels[8 * 720 + 8], 0xFFFF55U);  // a block character joins its neighbour
  EXPECT_EQ(shown.pixels[8 * 720 + 12], 0xAA0000U);  // red background
  // A fade of the DAC darkens the text: it is all palette entries.
  dac_write(h.pc, 62, 0, 0, 0);
  EXPECT_EQ(render_screen(h.pc).pixels[8 * 720 + 3], 0x000000U);
}

TEST(Render, NinthColumnIsBlankForOrdinaryCharacters) {
  HeadlessPc h;
  set_text_colour(h.pc, 15, 0);
  print_text(h.pc, "\xB2", false);  // dark shade, not a line character
  const RgbPicture shown = render_screen(h.pc);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(shown.pixels[static_cast<std::size_t>(y * 720 + 8)], 0U);
}

}  // namespace
}  // namespace kelpo
