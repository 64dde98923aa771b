// What the page's canvas shows, as the RGBA bytes it was given, and which
// rows of the next picture would show anything new. The page wakes often
// and draws seldom, so telling "nothing new" must cost next to nothing:
// the index pixels are compared a word at a time, the colours only when
// the DAC changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/shown_picture.h"

namespace kelpo {

struct CanvasPicture {
  bool valid = false;
  ScreenMode mode = ScreenMode::Text80x25;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;       // the DAC indexes shown...
  std::array<std::uint32_t, 256> colours{};  // ...through these 0xRRGGBB
  std::unique_ptr<std::uint32_t[]> rgba;  // the canvas's bytes, width x height: R, G, B, A in memory order
};

// The rows where the picture, through the colours, differs from what the
// canvas shows; all of them for a new mode or size, none for a picture that
// looks the same (a fade of a black screen, a sprite put back where it was).
RowSpan canvas_rows_changed(const CanvasPicture& canvas, const IndexPicture& picture,
                            const std::array<std::uint32_t, 256>& colours);

// Takes the picture: the rows given are converted to RGBA again, the rest
// already look the same.
void take_picture(CanvasPicture& canvas, const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours,
                  RowSpan rows);

}  // namespace kelpo
