#include "backends/web/canvas_picture.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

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

}  // namespace

RowSpan canvas_rows_changed(const CanvasPicture& canvas, const IndexPicture& picture,
                            const std::array<std::uint32_t, 256>& colours) {
  if (!same_layout(canvas, picture)) return {0, picture.height - 1};
  const auto width = static_cast<std::size_t>(picture.width);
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
