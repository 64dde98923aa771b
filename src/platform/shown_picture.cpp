// The picture a window shows, and its scaling in one pass.
#include "platform/shown_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/font.h"

namespace kelpo {

namespace {

// Turns the screen into palette indexes, tells whether it differs from what was last shown, and
// scales it into 32-bit colours. index_picture supplies the indexes, picture_differs and
// rows_changed compare them with what remember_picture stored, and scale_picture applies the
// colours while stretching first across, then down. Because pixels stay indexes until then, a
// palette change alone does not make the text be drawn again. TextPixels and PictureScaler carry
// results from call to call, so a caller must keep them to gain from that.
constexpr int cell_width = text_cell_width;
constexpr int cell_height = text_cell_height;

// x and y mixed, y by weight 256ths; both channels of a pair at once.
inline std::uint32_t mix(std::uint32_t x, std::uint32_t y, std::uint32_t weight) {
  // The two weights add up to 256, so a channel's sum is at most 255 * 256 and cannot carry into
  // its neighbour eight bits higher. Mixing 255 with 0 at weight 64 gives 255 * 192 >> 8 = 191.
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t red_blue = (((x & 0xFF00FFU) * keep + (y & 0xFF00FFU) * weight) >> 8) & 0xFF00FFU;
  const std::uint32_t green = (((x & 0x00FF00U) * keep + (y & 0x00FF00U) * weight) >> 8) & 0x00FF00U;
  return red_blue | green;
}

void scale_row(const std::uint8_t* __restrict source, const std::uint32_t* __restrict colours,
               const ScaleTap* __restrict taps, std::uint32_t* __restrict row, std::size_t length) {
  for (std::size_t x = 0; x < length; ++x) {
    const ScaleTap tap = taps[x];
    row[x] = mix(colours[source[tap.first]], colours[source[tap.second]], tap.weight);
  }
}

void repeat_row(const std::uint8_t* __restrict source, const std::uint32_t* __restrict colours, int length, int times,
                std::uint32_t* __restrict row) {
  for (int i = 0; i < length; ++i) {
    const std::uint32_t colour = colours[source[i]];
    for (int k = 0; k < times; ++k) *row++ = colour;
  }
}

void mix_rows(const std::uint32_t* __restrict upper, const std::uint32_t* __restrict lower, std::uint32_t weight,
              std::uint32_t* __restrict target, std::size_t length) {
  for (std::size_t x = 0; x < length; ++x) target[x] = mix(upper[x], lower[x], weight);
}

}  // namespace

std::uint32_t shown_colour(const Rgb& entry) {
  // Widens 0..63 to 0..255, rounded to nearest by the 31: 21 becomes 85, 42 becomes 170 and 63
  // becomes 255.
  auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
  return eight(entry.red) << 16 | eight(entry.green) << 8 | eight(entry.blue);
}

std::array<std::uint32_t, 256> shown_colours(const std::array<Rgb, 256>& dac) {
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = shown_colour(dac[i]);
  return colours;
}

void draw_text_indexes(const TextScreen& text, std::uint8_t* out) {
  constexpr int width = text_columns * cell_width;
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = text.cells[static_cast<std::size_t>(row * text_columns + column)];
      const std::uint8_t fg = text_foreground_entry(cell);
      const std::uint8_t bg = text_background_entry(cell);
      const Glyph& g = glyph(cell.character);
      for (int y = 0; y < cell_height; ++y) {
        const unsigned columns = text_cell_row(cell.character, g[static_cast<std::size_t>(y)]);
        std::uint8_t* at = out + static_cast<std::ptrdiff_t>((row * cell_height + y) * width + column * cell_width);
        // Bit 8 is the leftmost column of the cell, and the mask moves right with x.
        for (int x = 0; x < cell_width; ++x) at[x] = (columns & (0x100U >> x)) != 0 ? fg : bg;
      }
    }
  }
}

// The result only points at its pixels, in pc.framebuffer or text.pixels, so both must outlive it,
// and a later redraw changes what it shows.
IndexPicture index_picture(const Platform& pc, TextPixels& text) {
  if (pc.mode == ScreenMode::Graphics320x200) {
    return {pc.mode, screen_width, screen_height, pc.framebuffer.data()};
  }
  constexpr int width = text_columns * cell_width;
  constexpr int height = text_rows * cell_height;
  // Only the cells are compared, since nothing else in the text screen affects the indexes drawn.
  if (!text.valid || text.cells != pc.text.cells) {
    text.pixels.resize(static_cast<std::size_t>(width * height));
    draw_text_indexes(pc.text, text.pixels.data());
    text.cells = pc.text.cells;
    text.valid = true;
  }
  return {pc.mode, width, height, text.pixels.data()};
}

bool picture_differs(const PresentedPicture& shown, const IndexPicture& picture,
                     const std::array<std::uint32_t, 256>& colours) {
  const auto count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  // The size test also keeps the memcmp below inside shown.pixels.
  if (!shown.valid || shown.mode != picture.mode || shown.pixels.size() != count) return true;
  if (std::memcmp(shown.pixels.data(), picture.pixels, count) == 0) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      // With equal indexes, only a new colour in an entry the picture uses can be seen; changes to
      // unused entries are ignored.
      if (shown.used[i] && colours[i] != shown.colours[i]) return true;
    }
    return false;
  }
  for (std::size_t p = 0; p < count; ++p) {
    // Different indexes may still look alike, for instance when two entries are both black, so the
    // final colours decide.
    if (colours[picture.pixels[p]] != shown.colours[shown.pixels[p]]) return true;
  }
  return false;
}

void remember_picture(PresentedPicture& shown, const IndexPicture& picture,
                      const std::array<std::uint32_t, 256>& colours) {
  const auto count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  shown.valid = true;
  shown.mode = picture.mode;
  // The pixels are copied because picture only borrows them, and the screen will be drawn over.
  shown.pixels.assign(picture.pixels, picture.pixels + count);
  shown.colours = colours;
  std::array<bool, 256> used{};
  for (std::size_t p = 0; p < count; ++p) used[picture.pixels[p]] = true;
  shown.used.reset();
  for (std::size_t i = 0; i < used.size(); ++i) shown.used[i] = used[i];
}

// For each shown pixel, gives the source pixel to read, its right or lower neighbour, and the
// neighbour's weight in 256ths. Serves both directions; a size of zero or less gives no mixing.
std::vector<ScaleTap> scale_taps(int source, int shown) {
  std::vector<ScaleTap> taps(static_cast<std::size_t>(std::max(shown, 0)));
  if (source <= 0 || shown <= 0) return taps;
  // Blown up by k with nearest pixels, then sampled linearly at the size.
  const int k = std::max(1, (shown + source - 1) / source);
  const double big = static_cast<double>(source) * k;
  for (int d = 0; d < shown; ++d) {
    // Maps pixel centres to pixel centres. For 320 shown as 800, k is 3 and big is 960: d = 0
    // lands at 0.1, within source pixel 0, while d = 2 lands at 2.5, halfway between blown-up
    // pixels 2 and 3, so source pixels 0 and 1 mix at weight 128.
    const double at = std::clamp((d + 0.5) * big / shown - 0.5, 0.0, big - 1.0);
    const auto left = static_cast<int>(std::floor(at));
    const int right = std::min(left + 1, static_cast<int>(big) - 1);
    const int a = left / k;
    const int b = right / k;
    // Two blown-up pixels from the same source pixel have the same colour, so there is nothing to
    // mix.
    int weight = a == b ? 0 : static_cast<int>(std::lround((at - left) * 256.0));
    ScaleTap& tap = taps[static_cast<std::size_t>(d)];
    tap.first = static_cast<std::uint16_t>(a);
    // A fraction just under 1 can round to 256, which would wrap to 0 in the eight-bit weight and
    // pick the wrong pixel; take the second pixel whole instead.
    if (weight >= 256) {
      tap.first = static_cast<std::uint16_t>(b);
      weight = 0;
    }
    tap.weight = static_cast<std::uint8_t>(weight);
    // At the far edge second equals first, which keeps the read inside the source even at weight
    // 0.
    tap.second = static_cast<std::uint16_t>(std::min(tap.first + 1, source - 1));
  }
  return taps;
}

// Redraws the target rows that depend on the source rows in only, and returns the span it wrote.
// pitch counts pixels, not bytes. Scaled rows outside only are reused from earlier calls, so after
// a change of size or colours the caller must pass the full span.
RowSpan scale_picture(PictureScaler& scaler, const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours,
                      std::uint32_t* out, std::ptrdiff_t pitch, int width, int height, RowSpan only) {
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return {};
  if (scaler.source_width != picture.width || scaler.width != width) {
    scaler.across = scale_taps(picture.width, width);
    // Stays 0 unless width is a whole multiple of the source width, which also sends shrinking
    // through the taps.
    scaler.repeat = width % picture.width == 0 ? width / picture.width : 0;
  }
  if (scaler.source_height != picture.height || scaler.height != height) {
    scaler.down = scale_taps(picture.height, height);
  }
  scaler.source_width = picture.width;
  scaler.source_height = picture.height;
  scaler.width = width;
  scaler.height = height;
  const auto row_length = static_cast<std::size_t>(width);
  // Holds finished colours for each source row; a target row at the border of only may mix a fresh
  // row with one kept from before.
  scaler.rows.resize(row_length * static_cast<std::size_t>(picture.height));
  only.first = std::max(only.first, 0);
  only.last = std::min(only.last, picture.height - 1);
  if (only.empty()) return {};

  // Across: each source row once, through the colours. A weight of 0 mixes
  // to the first pixel exactly, so every pixel takes the same path; a whole
  // multiple is a plain repeat.
  for (int j = only.first; j <= only.last; ++j) {
    const std::uint8_t* source = picture.pixels + static_cast<std::ptrdiff_t>(j) * picture.width;
    std::uint32_t* row = scaler.rows.data() + static_cast<std::size_t>(j) * row_length;
    if (scaler.repeat > 0) {
      repeat_row(source, colours.data(), picture.width, scaler.repeat, row);
    } else {
      scale_row(source, colours.data(), scaler.across.data(), row, row_length);
    }
  }
  // Down: a copy of a scaled row, or a mix of two.
  RowSpan drawn{height, -1};
  for (int y = 0; y < height; ++y) {
    const ScaleTap tap = scaler.down[static_cast<std::size_t>(y)];
    // The second row counts only when it has weight; otherwise a change in it cannot show.
    const bool touched = (tap.first >= only.first && tap.first <= only.last) ||
                         (tap.weight != 0 && tap.second >= only.first && tap.second <= only.last);
    if (!touched) continue;
    drawn.first = std::min(drawn.first, y);
    drawn.last = y;
    const std::uint32_t* upper = scaler.rows.data() + static_cast<std::size_t>(tap.first) * row_length;
    std::uint32_t* target = out + static_cast<std::ptrdiff_t>(y) * pitch;
    if (tap.weight == 0) {
      std::memcpy(target, upper, row_length * sizeof(std::uint32_t));
    } else {
      mix_rows(upper, scaler.rows.data() + static_cast<std::size_t>(tap.second) * row_length, tap.weight, target,
               row_length);
    }
  }
  return drawn;
}

// Finds the first and last row whose indexes changed; changes in rows 3 and 90 alone give 3 to 90.
// Colours are not compared, so a palette change has to be noticed separately. With no change the
// span comes back inverted, last being -1.
RowSpan rows_changed(const PresentedPicture& shown, const IndexPicture& picture) {
  RowSpan changed{picture.height, -1};
  const auto width = static_cast<std::size_t>(picture.width);
  // Without a remembered picture of this size there is nothing to compare row by row, so every row
  // counts as changed.
  if (shown.pixels.size() != width * static_cast<std::size_t>(picture.height)) return {0, picture.height - 1};
  for (int j = 0; j < picture.height; ++j) {
    const std::size_t at = static_cast<std::size_t>(j) * width;
    if (std::memcmp(shown.pixels.data() + at, picture.pixels + at, width) == 0) continue;
    changed.first = std::min(changed.first, j);
    changed.last = j;
  }
  return changed;
}

}  // namespace kelpo
