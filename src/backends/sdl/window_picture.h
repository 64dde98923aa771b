// The emulated screen on the window: scaled once per presented frame,
// straight into the window's own pixels (no renderer, so no GL context to
// start and no GPU or software rasterizer to feed), and presented only when
// the picture after the DAC changed.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/settings.h"
#include "platform/shown_picture.h"

namespace kelpo {

class WindowNote;

// Before the window's first picture: the host's own window pixels where it
// has them, rather than a texture that would start OpenGL.
void prefer_window_pixels();

struct PictureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureArea&) const = default;
};

// Where the 4:3 picture goes in a window of that size.
PictureArea fit_picture(int window_width, int window_height, ScalingMode scaling);

class WindowPicture {
 public:
  // Whether the screen shows anything the window does not.
  bool differs(const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours) const;
  // Draws and presents the screen with the notes over it; whole: the borders
  // and everything, after the window was resized or exposed.
  void present(SDL_Window* window, const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours,
               ScalingMode scaling, WindowNote& note, WindowNote& hint, WindowNote& card, std::int64_t now_ns,
               bool whole);

 private:
  PresentedPicture presented_;
  PictureScaler scaler_;
  PictureArea area_;
  int window_width_ = 0;
  int window_height_ = 0;
  bool note_shown_ = false;  // at the last present
  std::vector<std::uint32_t> converted_;  // for a window whose pixels are not 0xRRGGBB words
};

}  // namespace kelpo
