#include "backends/web/canvas_picture.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/font.h"

namespace kelpo {

static_assert(std::endian::native == std::endian::little, "four indexes are read as one word, the first lowest");

namespace {

// The rows are 320 or 720 bytes: eight at a time, then what is left.
bool same_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// 0xRRGGBB as the canvas's bytes R, G, B, A in memory order.
std::array<std::uint32_t, 256> rgba_colours(const std::array<std::uint32_t, 256>& colours) {
  std::array<std::uint32_t, 256> rgba{};
  std::transform(colours.begin(), colours.end(), rgba.begin(), [](std::uint32_t rgb) {
    return 0xFF000000U | (rgb & 0xFFU) << 16 | (rgb & 0xFF00U) | (rgb >> 16 & 0xFFU);
  });
  return rgba;
}

bool same_layout(const CanvasPicture& canvas, const IndexPicture& picture) {
  return canvas.valid && canvas.mode == picture.mode && canvas.width == picture.width &&
         canvas.height == picture.height;
}

constexpr int cell_width = text_cell_width;
constexpr int cell_height = text_cell_height;
constexpr int text_width = text_columns * cell_width;
constexpr int text_height = text_rows * cell_height;

bool text_layout(const CanvasPicture& canvas) {
  return canvas.valid && canvas.mode == ScreenMode::Text80x25 && canvas.width == text_width &&
         canvas.height == text_height;
}

// Whether two cells, each through its colours, show the same pixels.
bool cell_looks_same(const TextCell& now, const std::array<std::uint32_t, 256>& now_colours, const TextCell& shown,
                     const std::array<std::uint32_t, 256>& shown_colours) {
  const std::uint32_t now_fore = now_colours[text_foreground_entry(now)];
  const std::uint32_t now_back = now_colours[text_background_entry(now)];
  const std::uint32_t shown_fore = shown_colours[text_foreground_entry(shown)];
  const std::uint32_t shown_back = shown_colours[text_background_entry(shown)];
  if (now.character == shown.character && now_fore == shown_fore && now_back == shown_back) return true;
  const Glyph& now_shape = glyph(now.character);
  const Glyph& shown_shape = glyph(shown.character);
  unsigned both = 0;     // columns lit in both...
  unsigned neither = 0;  // ...in neither, and in only one of them
  unsigned only_now = 0;
  unsigned only_shown = 0;
  for (int y = 0; y < cell_height; ++y) {
    const unsigned a = text_cell_row(now.character, now_shape[static_cast<std::size_t>(y)]);
    const unsigned b = text_cell_row(shown.character, shown_shape[static_cast<std::size_t>(y)]);
    both |= a & b;
    neither |= ~(a | b) & 0x1FFU;
    only_now |= a & ~b;
    only_shown |= b & ~a;
  }
  return (both == 0 || now_fore == shown_fore) && (neither == 0 || now_back == shown_back) &&
         (only_now == 0 || now_fore == shown_back) && (only_shown == 0 || now_back == shown_fore);
}

// A canvas of a new size starts black (the page's is opaque): of a new
// picture only the rows from the first to the last that are not all black
// need to go up, and one row when none is.
RowSpan lit_rows(int rows, int height, const auto& row_is_black) {
  int first = 0;
  while (first < rows && row_is_black(first)) ++first;
  if (first == rows) return {0, 0};
  int last = rows - 1;
  while (last > first && row_is_black(last)) --last;
  return {first * height, last * height + height - 1};
}

// The codes whose glyph shows nothing (a space, NUL, FFh), told once.
bool blank_glyph(std::uint8_t character) {
  static const std::array<bool, 256> blank = [] {
    std::array<bool, 256> codes{};
    for (std::size_t code = 0; code < codes.size(); ++code) {
      const Glyph& shape = glyph(static_cast<std::uint8_t>(code));
      codes[code] = std::all_of(shape.begin(), shape.end(), [](std::uint8_t bits) { return bits == 0; });
    }
    return codes;
  }();
  return blank[character];
}

RowSpan text_rows_changed(const CanvasPicture& canvas, const TextScreen& text,
                          const std::array<std::uint32_t, 256>& colours) {
  if (!text_layout(canvas)) {
    return lit_rows(text_rows, cell_height, [&](int row) {
      for (int column = 0; column < text_columns; ++column) {
        const TextCell& cell = text.cells[static_cast<std::size_t>(row * text_columns + column)];
        if (colours[text_background_entry(cell)] != 0) return false;
        if (colours[text_foreground_entry(cell)] != 0 && !blank_glyph(cell.character)) return false;
      }
      return true;
    });
  }
  const bool same_colours = canvas.colours == colours;
  auto row_differs = [&](int row) {
    for (int column = 0; column < text_columns; ++column) {
      const auto i = static_cast<std::size_t>(row * text_columns + column);
      const TextCell& now = text.cells[i];
      const TextCell& shown = canvas.cells[i];
      if (same_colours && now == shown) continue;
      if (!cell_looks_same(now, colours, shown, canvas.colours)) return true;
    }
    return false;
  };
  int first = 0;
  while (first < text_rows && !row_differs(first)) ++first;
  if (first == text_rows) return {};
  int last = text_rows - 1;
  while (last > first && !row_differs(last)) --last;
  return {first * cell_height, last * cell_height + cell_height - 1};
}

// One row of cells, 16 rows of pixels. Each pixel is written once: a copy
// of a row like the one above costs more before the browser has optimized
// the module (memcpy is code of its own, a byte at a time at first).
void draw_text_row(const TextCell* cells, const std::array<std::uint32_t, 256>& rgba, std::uint32_t* out) {
  std::array<std::uint32_t, text_columns> fore{};
  std::array<std::uint32_t, text_columns> back{};
  std::array<const std::uint8_t*, text_columns> shapes{};
  std::array<std::uint8_t, text_columns> ninth{};  // the bit the 9th column repeats: 1, or 0 for none
  bool plain = true;  // no glyph shows and one background: one colour for the whole row
  for (std::size_t c = 0; c < text_columns; ++c) {
    fore[c] = rgba[text_foreground_entry(cells[c])];
    back[c] = rgba[text_background_entry(cells[c])];
    shapes[c] = glyph(cells[c].character).data();
    ninth[c] = text_ninth_repeats(cells[c].character) ? 1 : 0;
    plain = plain && back[c] == back[0] && blank_glyph(cells[c].character);
  }
  if (plain) {
    // Most of a text screen: two pixels a store.
    const std::uint64_t two = back[0] | std::uint64_t{back[0]} << 32;
    for (std::size_t i = 0; i < std::size_t{cell_height} * text_width; i += 2) std::memcpy(out + i, &two, sizeof two);
    return;
  }
  for (int y = 0; y < cell_height; ++y) {
    std::uint32_t* at = out + static_cast<std::ptrdiff_t>(y) * text_width;
    for (std::size_t c = 0; c < text_columns; ++c, at += cell_width) {
      const unsigned bits = shapes[c][y];
      const std::uint32_t f = fore[c];
      const std::uint32_t b = back[c];
      if (bits == 0) {
        for (int x = 0; x < cell_width; ++x) at[x] = b;
        continue;
      }
      for (int x = 0; x < 8; ++x) at[x] = (bits & (0x80U >> x)) != 0 ? f : b;
      at[8] = (bits & ninth[c]) != 0 ? f : b;
    }
  }
}

void take_text(CanvasPicture& canvas, const TextScreen& text, const std::array<std::uint32_t, 256>& colours,
               RowSpan rows) {
  if (!text_layout(canvas)) {
    // A canvas of a new size starts black and only the rows given go up:
    // the rest are drawn when they change (rows put are drawn first). The
    // first picture of a page touches no more memory than it shows.
    canvas.rgba = std::unique_ptr<std::uint32_t[]>(new std::uint32_t[text_width * text_height]);
  }
  rows.first = std::max(rows.first, 0);
  rows.last = std::min(rows.last, text_height - 1);
  const std::array<std::uint32_t, 256> rgba = rgba_colours(colours);
  if (!rows.empty()) {
    for (int row = rows.first / cell_height; row <= rows.last / cell_height; ++row) {
      draw_text_row(&text.cells[static_cast<std::size_t>(row * text_columns)], rgba,
                    canvas.rgba.get() + static_cast<std::ptrdiff_t>(row) * cell_height * text_width);
    }
  }
  // The rows left out look the same, but their cells may differ: all of
  // them are kept, as what is compared from now on.
  canvas.cells = text.cells;
  canvas.valid = true;
  canvas.mode = ScreenMode::Text80x25;
  canvas.width = text_width;
  canvas.height = text_height;
  canvas.colours = colours;
}

IndexPicture graphics_picture(const Platform& pc) {
  return {ScreenMode::Graphics320x200, screen_width, screen_height, pc.framebuffer.data()};
}

}  // namespace

RowSpan screen_rows_changed(const CanvasPicture& canvas, const Platform& pc,
                            const std::array<std::uint32_t, 256>& colours) {
  if (pc.mode == ScreenMode::Text80x25) return text_rows_changed(canvas, pc.text, colours);
  return canvas_rows_changed(canvas, graphics_picture(pc), colours);
}

void take_screen(CanvasPicture& canvas, const Platform& pc, const std::array<std::uint32_t, 256>& colours,
                 RowSpan rows) {
  if (pc.mode == ScreenMode::Text80x25) {
    take_text(canvas, pc.text, colours, rows);
  } else {
    take_picture(canvas, graphics_picture(pc), colours, rows);
  }
}

RowSpan canvas_rows_changed(const CanvasPicture& canvas, const IndexPicture& picture,
                            const std::array<std::uint32_t, 256>& colours) {
  const auto width = static_cast<std::size_t>(picture.width);
  if (!same_layout(canvas, picture)) {
    return lit_rows(picture.height, 1, [&](int row) {
      const std::uint8_t* pixels = picture.pixels + static_cast<std::size_t>(row) * width;
      return std::all_of(pixels, pixels + width, [&](std::uint8_t index) { return colours[index] == 0; });
    });
  }
  const bool same_colours = canvas.colours == colours;
  const std::array<std::uint32_t, 256> rgba = rgba_colours(colours);
  // With the same colours the same indexes look the same; after the DAC
  // changed, only the bytes on the canvas tell.
  auto row_differs = [&](int j) {
    const std::size_t at = static_cast<std::size_t>(j) * width;
    if (same_colours) return !same_bytes(canvas.pixels.data() + at, picture.pixels + at, width);
    for (std::size_t i = at; i < at + width; ++i) {
      if (rgba[picture.pixels[i]] != canvas.rgba[i]) return true;
    }
    return false;
  };
  int first = 0;
  while (first < picture.height && !row_differs(first)) ++first;
  if (first == picture.height) return {};
  int last = picture.height - 1;
  while (last > first && !row_differs(last)) --last;
  return {first, last};
}

void take_picture(CanvasPicture& canvas, const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours,
                  RowSpan rows) {
  const auto width = static_cast<std::size_t>(picture.width);
  const std::size_t size = width * static_cast<std::size_t>(picture.height);
  if (!same_layout(canvas, picture)) {
    // Every byte is written below: no need to clear them first.
    canvas.pixels.resize(size);
    canvas.rgba = std::unique_ptr<std::uint32_t[]>(new std::uint32_t[size]);
    rows = {0, picture.height - 1};
  }
  rows.first = std::max(rows.first, 0);
  rows.last = std::min(rows.last, picture.height - 1);
  const std::size_t from = rows.empty() ? 0 : static_cast<std::size_t>(rows.first) * width;
  const std::size_t to = rows.empty() ? 0 : static_cast<std::size_t>(rows.last + 1) * width;
  // After a change of colours the rows left out look the same through the
  // new ones, but their indexes may differ: all of them are kept.
  if (canvas.colours != colours) {
    std::copy_n(picture.pixels, size, canvas.pixels.begin());
  } else {
    std::copy(picture.pixels + from, picture.pixels + to, canvas.pixels.begin() + static_cast<std::ptrdiff_t>(from));
  }
  // Four pixels a turn: the first picture of a page runs before the browser
  // has optimized any of this, and the text screen has 288,000 of them.
  const std::array<std::uint32_t, 256> rgba = rgba_colours(colours);
  const std::uint8_t* in = picture.pixels;
  std::uint32_t* out = canvas.rgba.get();
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    std::uint32_t four = 0;
    std::memcpy(&four, in + i, 4);
    out[i] = rgba[four & 0xFFU];
    out[i + 1] = rgba[four >> 8 & 0xFFU];
    out[i + 2] = rgba[four >> 16 & 0xFFU];
    out[i + 3] = rgba[four >> 24];
  }
  for (; i < to; ++i) out[i] = rgba[in[i]];
  canvas.valid = true;
  canvas.mode = picture.mode;
  canvas.width = picture.width;
  canvas.height = picture.height;
  canvas.colours = colours;
}

}  // namespace kelpo
