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

TEST(CanvasPicture, TheFirstPictureAndANewModeGoUpWhole) {
  CanvasPicture canvas;
  HeadlessPc h;
  TextPixels text;
  const auto colours = shown_colours(h.pc.dac);
  expect_rows(canvas_rows_changed(canvas, index_picture(h.pc, text), colours), 0, 399);
  take_picture(canvas, index_picture(h.pc, text), colours, {0, 399});
  EXPECT_TRUE(canvas_rows_changed(canvas, index_picture(h.pc, text), colours).empty());
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  expect_rows(canvas_rows_changed(canvas, index_picture(h.pc, text), colours), 0, 199);
}

struct ChangeCase {
  const char* name;
  void (*change)(Platform& pc);
  int first;  // -1: nothing looks new
  int last;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class CanvasChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CanvasChange, OnlyRowsThatLookDifferentAreNew) {
  Shown shown;
  GetParam().change(shown.h.pc);
  const RowSpan rows = shown.show();
  if (GetParam().first < 0) {
    EXPECT_TRUE(rows.empty()) << rows.first << ".." << rows.last;
  } else {
    expect_rows(rows, GetParam().first, GetParam().last);
  }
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

}  // namespace
}  // namespace kelpo
