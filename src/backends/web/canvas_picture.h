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

#include "platform/platform.h"
#include "platform/shown_picture.h"

namespace kelpo {

struct CanvasPicture {
  bool valid = false;
  ScreenMode mode = ScreenMode::Text80x25;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;       // the DAC indexes shown (320x200)...
  std::array<TextCell, text_columns * text_rows> cells{};  // ...or the text screen's cells (720x400)...
  std::array<std::uint32_t, 256> colours{};  // ...through these 0xRRGGBB
  std::unique_ptr<std::uint32_t[]> rgba;  // the canvas's bytes, width x height: R, G, B, A in memory order
};

// The PC's screen in either mode, as the monitor shows it: the graphics
// screen through its indexes, the text screen straight from its cells (no
// 720x400 index picture in between: the first picture of a page is a text
// screen, drawn before the browser has optimized any of this). Of a text
// screen only the rows given are drawn: those of a new canvas that are left
// out are black, as the new canvas is.
RowSpan screen_rows_changed(const CanvasPicture& canvas, const Platform& pc,
                            const std::array<std::uint32_t, 256>& colours);
void take_screen(CanvasPicture& canvas, const Platform& pc, const std::array<std::uint32_t, 256>& colours,
                 RowSpan rows);

// The rows where the picture, through the colours, differs from what the
// canvas shows; none for a picture that looks the same (a fade of a black
// screen, a sprite put back where it was). A canvas of a new mode or size
// starts black: the rows from the first to the last that are not all black
// (or the first row, when every row is), as the picture is taken whole.
RowSpan canvas_rows_changed(const CanvasPicture& canvas, const IndexPicture& picture,
                            const std::array<std::uint32_t, 256>& colours);

// Takes the picture: the rows given are converted to RGBA again, the rest
// already look the same.
void take_picture(CanvasPicture& canvas, const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours,
                  RowSpan rows);

}  // namespace kelpo
