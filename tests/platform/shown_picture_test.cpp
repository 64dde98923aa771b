// The window's picture: when it counts as changed, and its one-pass scaling.
#include "platform/shown_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc_fixture.h"

namespace kelpo {
namespace {

using testing::HeadlessPc;

// The graphics screen shown once, then the change a case makes.
struct ChangeCase {
  const char* name;
  // Runs after the picture was remembered. It is a plain function pointer, so the lambdas in the
  // cases can capture nothing.
  void (*change)(Platform& pc);
  bool differs;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class PictureChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PictureChange, OnlyWhatTheMonitorWouldShowDifferentlyCounts) {
  HeadlessPc h;
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  set_pixel(h.pc, 10, 10, 9);  // entry 9 on a screen of entry 0
  TextPixels text;
  PresentedPicture shown;
  remember_picture(shown, index_picture(h.pc, text), shown_colours(h.pc.dac));
  GetParam().change(h.pc);
  EXPECT_EQ(picture_differs(shown, index_picture(h.pc, text), shown_colours(h.pc.dac)), GetParam().differs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureChange,
    ::testing::Values(
        ChangeCase{"nothing", [](Platform&) {}, false},
        ChangeCase{"an_entry_no_pixel_uses", [](Platform& pc) { dac_write(pc, 200, 1, 2, 3); }, false},
        ChangeCase{"an_entry_a_pixel_uses", [](Platform& pc) { dac_write(pc, 9, 1, 2, 3); }, true},
        ChangeCase{"a_pixel_to_an_entry_of_the_same_colour",
                   [](Platform& pc) {
                     // Entry 77 is made black like the background's entry 0, so the pixel's index
                     // changes but its colour does not: the comparison has to go through the
                     // colours.
                     dac_write(pc, 77, 0, 0, 0);
                     set_pixel(pc, 50, 50, 77);
                   },
                   false},
        ChangeCase{"a_pixel_to_another_colour", [](Platform& pc) { set_pixel(pc, 50, 50, 9); }, true},
        ChangeCase{"the_mode", [](Platform& pc) { set_screen_mode(pc, ScreenMode::Text80x25); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureChange, AFadeOfABlackTextScreenShowsNothingNew) {
  HeadlessPc h;
  TextPixels text;
  PresentedPicture shown;
  remember_picture(shown, index_picture(h.pc, text), shown_colours(h.pc.dac));
  for (int entry = 1; entry < 64; ++entry) dac_write(h.pc, entry, 0, 0, 0);  // entry 0 is already black
  EXPECT_FALSE(picture_differs(shown, index_picture(h.pc, text), shown_colours(h.pc.dac)));
  print_text(h.pc, "A", false);
  EXPECT_FALSE(picture_differs(shown, index_picture(h.pc, text), shown_colours(h.pc.dac)));  // black on black
  // The letter is drawn in entry 7, so giving that entry a colour again makes the A appear without
  // any new text.
  dac_write(h.pc, 7, 42, 42, 42);
  EXPECT_TRUE(picture_differs(shown, index_picture(h.pc, text), shown_colours(h.pc.dac)));
}

TEST(ScaleTaps, AWholeMultipleRepeatsEachPixelUnblended) {
  const std::vector<ScaleTap> taps = scale_taps(320, 960);
  ASSERT_EQ(taps.size(), 960U);
  for (std::size_t d = 0; d < taps.size(); ++d) {
    // 960 / 320 = 3 output pixels per source pixel: outputs 6, 7 and 8 take source pixel 2, with
    // weight 0 for no blending.
    ASSERT_EQ(taps[d].first, d / 3) << d;
    ASSERT_EQ(taps[d].weight, 0) << d;
  }
}

TEST(ScaleTaps, BetweenMultiplesOnlyPixelEdgesAreBlended) {
  // 200 lines to 720: blown up 4 times, then smoothed down to 3.6 a line.
  const std::vector<ScaleTap> taps = scale_taps(200, 720);
  int blended = 0;
  for (std::size_t d = 0; d < taps.size(); ++d) {
    blended += taps[d].weight != 0 ? 1 : 0;
    if (d > 0) {
      ASSERT_GE(taps[d].first, taps[d - 1].first);
    }
  }
  EXPECT_GT(blended, 0);
  EXPECT_LE(blended, 200);  // at most one blended line per source edge
  EXPECT_EQ(taps.front().first, 0);
  EXPECT_EQ(taps.back().first, 199);
}

TEST(ScalePicture, ThroughTheColoursIntoTheGivenRowsOnly) {
  HeadlessPc h;
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  dac_write(h.pc, 1, 63, 0, 0);
  set_pixel(h.pc, 0, 0, 1);
  TextPixels text;
  PictureScaler scaler;
  // 640x400 into a wider buffer: the pitch is kept, what lies beside is not touched.
  const int pitch = 700;
  // The fill value is a colour the picture does not contain, so an untouched word can be told from
  // one drawn black.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch * 400), 0x123456U);
  scale_picture(scaler, index_picture(h.pc, text), shown_colours(h.pc.dac), out.data(), pitch, 640, 400);
  // Twice the size makes pixel (0, 0) a block of 2 by 2: outputs 0 and 1 of the first two rows are
  // red, while output 2 and row 2 are black again.
  EXPECT_EQ(out[0], 0xFF0000U);
  EXPECT_EQ(out[1], 0xFF0000U);
  EXPECT_EQ(out[static_cast<std::size_t>(pitch + 1)], 0xFF0000U);
  EXPECT_EQ(out[2], 0x000000U);
  EXPECT_EQ(out[static_cast<std::size_t>(2 * pitch)], 0x000000U);
  EXPECT_EQ(out[640], 0x123456U);
  EXPECT_EQ(out[static_cast<std::size_t>(399 * pitch + 639)], 0x000000U);
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

TEST(ScalePicture, AChangeOfAFewPixelsRedrawsOnlyTheRowsMadeFromThem) {
  HeadlessPc h;
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  TextPixels text;
  PresentedPicture shown;
  remember_picture(shown, index_picture(h.pc, text), shown_colours(h.pc.dac));
  set_pixel(h.pc, 5, 100, 15);
  const IndexPicture picture = index_picture(h.pc, text);
  // rows_changed() is given no current colours, so it looks for changed pixels, not a changed
  // palette. One pixel at y = 100 makes a span whose first and last row are both 100, as the ends
  // are inclusive.
  const RowSpan changed = rows_changed(shown, picture);
  EXPECT_EQ(changed.first, 100);
  EXPECT_EQ(changed.last, 100);

  PictureScaler scaler;
  std::vector<std::uint32_t> out(960U * 720U, 0x123456U);
  scale_picture(scaler, picture, shown_colours(h.pc.dac), out.data(), 960, 960, 720);  // all of it first
  // The marker goes back in after the full draw, so whatever differs from it afterwards was
  // written by the second call.
  std::fill(out.begin(), out.end(), 0x123456U);
  const RowSpan drawn = scale_picture(scaler, picture, shown_colours(h.pc.dac), out.data(), 960, 960, 720, changed);
  // Row 100 of 200 becomes rows 360..363 of 720, give or take a blended edge.
  EXPECT_GE(drawn.first, 358);
  EXPECT_LE(drawn.last, 365);
  // Output column 16 comes from source column 16 / 3 = 5 and row 361 from 361 / 3.6 = 100, the
  // white pixel; column 100 comes from source column 33, which is black.
  EXPECT_EQ(out[361U * 960U + 16U], 0xFFFFFFU);
  EXPECT_EQ(out[361U * 960U + 100U], 0x000000U);
  EXPECT_EQ(out[300U * 960U], 0x123456U);  // not redrawn
  // Once the new picture is remembered, the same screen has no changed rows, which is reported as
  // an empty span.
  remember_picture(shown, picture, shown_colours(h.pc.dac));
  EXPECT_TRUE(rows_changed(shown, index_picture(h.pc, text)).empty());
}

}  // namespace
}  // namespace kelpo
