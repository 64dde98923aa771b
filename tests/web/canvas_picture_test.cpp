// The page's canvas: which rows of the next picture look new, and the RGBA
// bytes it is given.
#include "backends/web/canvas_picture.h"

#include <gtest/gtest.h>

#include "platform/pc_fixture.h"

namespace kelpo {
namespace {

using testing::HeadlessPc;

struct Shown {
  HeadlessPc h;
  TextPixels text;
  CanvasPicture canvas;

  Shown() {
    set_screen_mode(h.pc, ScreenMode::Graphics320x200);
    dac_write(h.pc, 9, 63, 0, 0);
    dac_write(h.pc, 10, 0, 63, 0);
    set_pixel(h.pc, 10, 10, 9);
    show();
  }
  RowSpan news() { return canvas_rows_changed(canvas, index_picture(h.pc, text), shown_colours(h.pc.dac)); }
  // What the page does: the rows that look new go up; a picture that looks
  // the same is taken as it is.
  RowSpan show() {
    const RowSpan rows = news();
    take_picture(canvas, index_picture(h.pc, text), shown_colours(h.pc.dac), rows);
    return rows;
  }
};

void expect_rows(RowSpan rows, int first, int last) {
  EXPECT_EQ(rows.first, first);
  EXPECT_EQ(rows.last, last);
}

// The first pixel of the canvas, in the rows given, that differs from the
// window's 720x400 index picture of the text screen through the same
// colours, or -1.
int first_wrong_text_pixel(const Platform& pc, const CanvasPicture& canvas, RowSpan rows = {0, 399}) {
  std::vector<std::uint8_t> indexes(720 * 400);
  draw_text_indexes(pc.text, indexes.data());
  const auto colours = shown_colours(pc.dac);
  for (auto i = static_cast<std::size_t>(rows.first) * 720; i < static_cast<std::size_t>(rows.last + 1) * 720; ++i) {
    const std::uint32_t rgb = colours[indexes[i]];
    const std::uint32_t rgba = 0xFF000000U | (rgb & 0xFFU) << 16 | (rgb & 0xFF00U) | (rgb >> 16 & 0xFFU);
    if (canvas.rgba[i] != rgba) return static_cast<int>(i);
  }
  return -1;
}

// A canvas of a new mode starts black: a new picture goes up from its
// first row that is not all black to its last, and as one row when all are.
TEST(CanvasPicture, ANewPictureGoesUpFromItsFirstLitRowToItsLast) {
  CanvasPicture canvas;
  HeadlessPc h;
  TextPixels text;
  auto news = [&] { return screen_rows_changed(canvas, h.pc, shown_colours(h.pc.dac)); };
  auto take = [&](RowSpan rows) { take_screen(canvas, h.pc, shown_colours(h.pc.dac), rows); };
  expect_rows(news(), 0, 0);  // DOS's empty text screen
  h.pc.text.cells[3 * 80 + 10].attribute = 0x40;          // a space on red, row 3
  h.pc.text.cells[7 * 80 + 79] = TextCell{'x', 0x07};     // a character, row 7
  h.pc.text.cells[9 * 80] = TextCell{'x', 0x00};          // black on black
  h.pc.text.cells[12 * 80] = TextCell{' ', 0x0F};         // a space shows no foreground
  expect_rows(news(), 48, 127);
  take(news());
  EXPECT_TRUE(news().empty());
  EXPECT_EQ(first_wrong_text_pixel(h.pc, canvas, {48, 127}), -1) << "the rows that go up";
  // Changes above and below the rows never drawn put them as well: they
  // are drawn then.
  h.pc.text.cells[3 * 80] = TextCell{'y', 0x0E};
  h.pc.text.cells[20 * 80] = TextCell{'y', 0x0E};
  expect_rows(news(), 48, 335);
  take(news());
  EXPECT_EQ(first_wrong_text_pixel(h.pc, canvas, {48, 335}), -1) << "the rows that go up";
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  expect_rows(news(), 0, 0);
  dac_write(h.pc, 9, 63, 0, 0);
  set_pixel(h.pc, 5, 10, 9);
  set_pixel(h.pc, 300, 120, 9);
  set_pixel(h.pc, 7, 150, 0);
  expect_rows(news(), 10, 120);
  // The index pictures of a window tell the same.
  expect_rows(canvas_rows_changed(CanvasPicture{}, index_picture(h.pc, text), shown_colours(h.pc.dac)), 10, 120);
}

struct ChangeCase {
  const char* name;
  void (*change)(Platform& pc);
  int first;  // -1: nothing looks new
  int last;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// The rows a change made new are those of its case, or none.
void expect_case_rows(const RowSpan& rows, const ChangeCase& c) {
  if (c.first < 0) {
    EXPECT_TRUE(rows.empty()) << rows.first << ".." << rows.last;
  } else {
    expect_rows(rows, c.first, c.last);
  }
}

class CanvasChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CanvasChange, OnlyRowsThatLookDifferentAreNew) {
  Shown shown;
  GetParam().change(shown.h.pc);
  expect_case_rows(shown.show(), GetParam());
  EXPECT_TRUE(shown.news().empty()) << "once taken, the picture is not new again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasChange,
    ::testing::Values(
        ChangeCase{"nothing", [](Platform&) {}, -1, -1},
        ChangeCase{"a_pixel_in_the_last_row", [](Platform& pc) { set_pixel(pc, 319, 199, 9); }, 199, 199},
        ChangeCase{"pixels_far_apart_make_one_span",
                   [](Platform& pc) {
                     set_pixel(pc, 0, 50, 9);
                     set_pixel(pc, 317, 120, 9);
                   },
                   50, 120},
        ChangeCase{"a_pixel_drawn_and_put_back",
                   [](Platform& pc) {
                     set_pixel(pc, 100, 100, 9);
                     set_pixel(pc, 100, 100, 0);
                   },
                   -1, -1},
        ChangeCase{"a_pixel_to_an_entry_of_the_same_colour",
                   [](Platform& pc) {
                     dac_write(pc, 77, 63, 0, 0);
                     set_pixel(pc, 10, 10, 77);
                   },
                   -1, -1},
        ChangeCase{"an_entry_no_pixel_uses", [](Platform& pc) { dac_write(pc, 200, 1, 2, 3); }, -1, -1},
        ChangeCase{"an_entry_a_pixel_uses", [](Platform& pc) { dac_write(pc, 9, 0, 0, 63); }, 10, 10},
        ChangeCase{"the_background_entry", [](Platform& pc) { dac_write(pc, 0, 1, 1, 1); }, 0, 199}),
    [](const auto& info) { return std::string(info.param.name); });

// After the DAC changed, a row left out looks the same but may hold other
// indexes: those must be the ones compared from then on.
TEST(CanvasPicture, IndexesOfARowThatLookedTheSameAreKept) {
  Shown shown;
  dac_write(shown.h.pc, 10, 63, 0, 0);  // 10 now looks as 9 did: red
  set_pixel(shown.h.pc, 10, 10, 10);
  dac_write(shown.h.pc, 9, 0, 0, 63);  // and 9 blue
  EXPECT_TRUE(shown.show().empty());
  set_pixel(shown.h.pc, 10, 10, 9);  // the same colours: compared by indexes
  expect_rows(shown.show(), 10, 10);
}

TEST(CanvasPicture, TheCanvasBytesAreRedGreenBlueOpaque) {
  Shown shown;
  dac_write(shown.h.pc, 11, 63, 32, 1);
  set_pixel(shown.h.pc, 3, 2, 11);
  shown.show();
  const std::uint32_t pixel = shown.canvas.rgba[2 * 320 + 3];
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&pixel);
  const std::uint32_t shown_rgb = shown_colour(shown.h.pc.dac[11]);
  EXPECT_EQ(bytes[0], shown_rgb >> 16 & 0xFF);
  EXPECT_EQ(bytes[1], shown_rgb >> 8 & 0xFF);
  EXPECT_EQ(bytes[2], shown_rgb & 0xFF);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(shown.canvas.rgba[10 * 320 + 10], 0xFF0000FFU) << "entry 9, full red";
}

// The text screen, drawn straight from its cells: the same pixels as the
// window's 720x400 index picture through the same colours.
struct TextShown {
  HeadlessPc h;
  CanvasPicture canvas;

  TextShown() {
    // Every code with every foreground, and backgrounds with the blink bit.
    for (int i = 0; i < text_columns * text_rows; ++i) {
      h.pc.text.cells[static_cast<std::size_t>(i)] = TextCell{static_cast<std::uint8_t>(i & 0xFF),
                                                             static_cast<std::uint8_t>((i / 3) & 0xFF)};
    }
    show();
  }
  RowSpan news() { return screen_rows_changed(canvas, h.pc, shown_colours(h.pc.dac)); }
  RowSpan show() {
    const RowSpan rows = news();
    take_screen(canvas, h.pc, shown_colours(h.pc.dac), rows);
    return rows;
  }
  int first_wrong_pixel() const { return first_wrong_text_pixel(h.pc, canvas); }
};

TEST(CanvasText, TheTextScreenIsThePicturesPixels) {
  TextShown shown;
  EXPECT_EQ(shown.canvas.width, 720);
  EXPECT_EQ(shown.canvas.height, 400);
  EXPECT_EQ(shown.first_wrong_pixel(), -1);
  // Rows put again after a change are drawn as the first were.
  shown.h.pc.text.cells[0] = TextCell{0xC4, 0x1E};
  shown.h.pc.text.cells[1999] = TextCell{'A', 0x70};
  shown.show();
  EXPECT_EQ(shown.first_wrong_pixel(), -1);
}

class CanvasTextChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CanvasTextChange, OnlyRowsOfCellsThatLookDifferentAreNew) {
  TextShown shown;
  GetParam().change(shown.h.pc);
  expect_case_rows(shown.show(), GetParam());
  EXPECT_TRUE(shown.news().empty()) << "once taken, the picture is not new again";
  EXPECT_EQ(shown.first_wrong_pixel(), -1);
}

// Cell 800 is a space in colour 10 on black, cell 801 a '!'.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasTextChange,
    ::testing::Values(
        ChangeCase{"nothing", [](Platform&) {}, -1, -1},
        ChangeCase{"a_character_in_the_last_row",
                       [](Platform& pc) { pc.text.cells[24 * 80 + 5].character ^= 1; }, 384, 399},
        ChangeCase{"cells_far_apart_make_one_span",
                       [](Platform& pc) {
                         pc.text.cells[2 * 80].attribute ^= 0x10;
                         pc.text.cells[6 * 80 + 79].character ^= 1;
                       },
                       32, 111},
        ChangeCase{"the_blink_bit_shows_nothing", [](Platform& pc) { pc.text.cells[100].attribute ^= 0x80; },
                       -1, -1},
        ChangeCase{"a_space_in_another_foreground",
                       [](Platform& pc) { pc.text.cells[800] = TextCell{' ', 0x0F}; }, -1, -1},
        ChangeCase{"a_space_for_a_character", [](Platform& pc) { pc.text.cells[801].character = ' '; }, 160,
                       175},
        ChangeCase{"an_entry_no_cell_uses", [](Platform& pc) { dac_write(pc, 200, 1, 2, 3); }, -1, -1},
        ChangeCase{"a_foreground_entry", [](Platform& pc) { dac_write(pc, 62, 0, 0, 0); }, 0, 399},
        ChangeCase{"the_whole_screen_to_black",
                       [](Platform& pc) {
                         for (int i = 0; i < 64; ++i) dac_write(pc, i, 0, 0, 0);
                       },
                       0, 399}),
    [](const auto& info) { return std::string(info.param.name); });

// A cell that changes but looks the same is not new, and from then on it
// is the cell compared.
TEST(CanvasText, ACellThatLooksTheSameIsKept) {
  HeadlessPc h;
  CanvasPicture canvas;
  auto show = [&] {
    const auto colours = shown_colours(h.pc.dac);
    const RowSpan rows = screen_rows_changed(canvas, h.pc, colours);
    take_screen(canvas, h.pc, colours, rows);
    return rows;
  };
  expect_rows(show(), 0, 0);  // black
  h.pc.text.cells[0] = TextCell{' ', 0x0F};  // a space shows no foreground
  EXPECT_TRUE(show().empty());
  h.pc.text.cells[0] = TextCell{'A', 0x0F};  // now it does, in white
  expect_rows(show(), 0, 15);
  h.pc.text.cells[1] = TextCell{0xDB, 0x07};  // a full block in grey, its 9th column filled too...
  expect_rows(show(), 0, 15);
  h.pc.text.cells[1] = TextCell{' ', 0x70};  // ...is a space on grey
  EXPECT_TRUE(show().empty());
  h.pc.text.cells[1] = TextCell{0xDB, 0x70};  // and so is a full block in black on grey
  expect_rows(show(), 0, 15);
  EXPECT_EQ(canvas.cells[1], (TextCell{0xDB, 0x70}));
}

TEST(CanvasText, AChangeOfModeIsANewPicture) {
  TextShown shown;
  const auto cells = shown.h.pc.text.cells;
  set_screen_mode(shown.h.pc, ScreenMode::Graphics320x200);
  set_pixel(shown.h.pc, 0, 199, 15);
  expect_rows(shown.show(), 199, 199);
  EXPECT_EQ(shown.canvas.width, 320);
  set_screen_mode(shown.h.pc, ScreenMode::Text80x25);
  shown.h.pc.text.cells = cells;
  expect_rows(shown.show(), 0, 399);
  EXPECT_EQ(shown.first_wrong_pixel(), -1);
}

}  // namespace
}  // namespace kelpo
