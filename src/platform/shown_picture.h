// The screen as the monitor shows it, for a window: DAC indexes per pixel,
// whether the picture differs from the one shown last, and one scaling of it
// to the size it is shown at.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace kelpo {

// Either screen as DAC indexes: 320x200, or 720x400 for the 80x25 text.
struct IndexPicture {
  ScreenMode mode = ScreenMode::Text80x25;
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;
};

// Keeps the text screen's pixels between calls: they are drawn again only
// when a cell changes.
struct TextPixels {
  bool valid = false;
  std::array<TextCell, text_columns * text_rows> cells{};
  std::vector<std::uint8_t> pixels;
};

IndexPicture index_picture(const Platform& pc, TextPixels& text);

// A text cell as the VGA draws it: 9x16 pixels, the glyph's eight columns
// and a ninth, in the colours its attribute names.
inline constexpr int text_cell_width = 9;
inline constexpr int text_cell_height = 16;
inline std::uint8_t text_foreground_entry(const TextCell& cell) {
  return static_cast<std::uint8_t>(attribute_dac_entry(cell.attribute & 0x0F));
}
inline std::uint8_t text_background_entry(const TextCell& cell) {
  return static_cast<std::uint8_t>(attribute_dac_entry((cell.attribute >> 4) & 0x07));
}
// The ninth column is blank, except that the line characters C0h-DFh
// repeat their eighth so that frames join.
inline bool text_ninth_repeats(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }
// A glyph row's bits as the cell's nine columns, the leftmost in bit 8.
inline unsigned text_cell_row(std::uint8_t character, std::uint8_t bits) {
  return static_cast<unsigned>(bits) << 1 | (text_ninth_repeats(character) ? bits & 1U : 0U);
}

// The 720x400 DAC indexes of a text screen, 9x16 a cell.
void draw_text_indexes(const TextScreen& text, std::uint8_t* out);
// A DAC entry as shown: 0xRRGGBB, component c as round(c * 255 / 63).
std::uint32_t shown_colour(const Rgb& entry);
std::array<std::uint32_t, 256> shown_colours(const std::array<Rgb, 256>& dac);

// What was presented last, to tell whether the next picture would show anything new.
struct PresentedPicture {
  bool valid = false;
  ScreenMode mode = ScreenMode::Text80x25;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint32_t, 256> colours{};
  std::bitset<256> used;  // the DAC entries the pixels use
};

// Whether the picture differs, after the DAC, from the one presented: a fade
// of a black screen changes the DAC but shows nothing new.
bool picture_differs(const PresentedPicture& shown, const IndexPicture& picture,
                     const std::array<std::uint32_t, 256>& colours);
void remember_picture(PresentedPicture& shown, const IndexPicture& picture,
                      const std::array<std::uint32_t, 256>& colours);

// One axis of a scaling: for each output pixel, the source pixel, the next
// one (itself at the last) and the weight of that next one (0..255, in 256ths).
struct ScaleTap {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint8_t weight = 0;
};

// Whole multiples are a plain repeat of pixels; between them the picture is
// blown up by the next whole multiple and smoothed down to the size, so that
// pixels stay sharp and only their edges are blended.
std::vector<ScaleTap> scale_taps(int source, int shown);

struct PictureScaler {
  int source_width = 0;
  int source_height = 0;
  int width = 0;
  int height = 0;
  std::vector<ScaleTap> across;
  std::vector<ScaleTap> down;
  int repeat = 0;  // across is a whole multiple: each pixel this many times, else 0
  std::vector<std::uint32_t> rows;  // the source rows, scaled across
};

// Source rows first..last (inclusive) of a picture.
struct RowSpan {
  int first = 0;
  int last = -1;
  bool empty() const { return last < first; }
};

// The picture through the colours into width x height pixels at out, rows
// pitch pixels apart: one pass across each source row, one down the output.
// Only the output rows made from the source rows of only are drawn, when
// given; the output rows drawn are returned.
RowSpan scale_picture(PictureScaler& scaler, const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours,
                      std::uint32_t* out, std::ptrdiff_t pitch, int width, int height,
                      RowSpan only = {0, 1 << 30});

// The source rows where the picture differs from the one presented, pixel
// by pixel (same mode and size); empty when none does.
RowSpan rows_changed(const PresentedPicture& shown, const IndexPicture& picture);

}  // namespace kelpo
