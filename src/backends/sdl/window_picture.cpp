// The screen into the window's pixels.
#include "backends/sdl/window_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "backends/sdl/note.h"

namespace kelpo {

namespace {

constexpr int shape_width = 320;
constexpr int shape_height = 240;

bool rgb_words(const SDL_PixelFormat& format) {
  return format.BytesPerPixel == 4 && format.Rmask == 0xFF0000U && format.Gmask == 0x00FF00U &&
         format.Bmask == 0x0000FFU;
}

}  // namespace

void prefer_window_pixels() {
  // On X11 SDL would otherwise put the window's pixels in an OpenGL texture:
  // 170 ms to start and a rasterizer's worth of memory on a machine without
  // a GPU. Shared-memory images cost neither. Elsewhere SDL knows best.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

PictureArea fit_picture(int window_width, int window_height, ScalingMode scaling) {
  // Sharp: whole multiples of 320x240 keep every pixel the same size, black
  // borders round them; smooth: as large as the window allows.
  const double fit =
      std::min(static_cast<double>(window_width) / shape_width, static_cast<double>(window_height) / shape_height);
  const int whole = static_cast<int>(fit);
  const double scale = whole >= 1 && scaling == ScalingMode::Sharp ? whole : fit;
  PictureArea area;
  area.width = std::clamp(static_cast<int>(std::lround(shape_width * scale)), 1, std::max(1, window_width));
  area.height = std::clamp(static_cast<int>(std::lround(shape_height * scale)), 1, std::max(1, window_height));
  area.x = std::max(0, (window_width - area.width) / 2);
  area.y = std::max(0, (window_height - area.height) / 2);
  return area;
}

bool WindowPicture::differs(const IndexPicture& picture, const std::array<std::uint32_t, 256>& colours) const {
  return picture_differs(presented_, picture, colours);
}

void WindowPicture::present(SDL_Window* window, const IndexPicture& picture,
                            const std::array<std::uint32_t, 256>& colours, ScalingMode scaling, WindowNote& note,
                            WindowNote& hint, WindowNote& card, std::int64_t now_ns, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) throw std::runtime_error(std::string("SDL_GetWindowSurface: ") + SDL_GetError());
  const PictureArea area = fit_picture(surface->w, surface->h, scaling);
  whole = whole || area != area_ || surface->w != window_width_ || surface->h != window_height_;
  area_ = area;
  window_width_ = surface->w;
  window_height_ = surface->h;

  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const bool direct = rgb_words(*surface->format);
  std::uint32_t* pixels = nullptr;
  std::ptrdiff_t pitch = 0;
  if (direct) {
    pixels = static_cast<std::uint32_t*>(surface->pixels);
    pitch = surface->pitch / 4;
  } else {
    converted_.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    pixels = converted_.data();
    pitch = surface->w;
  }
  if (whole) {
    for (int y = 0; y < surface->h; ++y) std::fill_n(pixels + y * pitch, surface->w, 0U);
  }
  // Where only pixels changed (the hero's steps), only their rows are
  // scaled and sent; a new DAC or a note redraws the whole picture.
  RowSpan rows{0, picture.height - 1};
  const bool notes_now = note.visible(now_ns) || hint.visible(now_ns) || card.visible(now_ns);
  const bool note_shown = notes_now || note_shown_;
  note_shown_ = notes_now;
  if (!whole && !note_shown && presented_.valid && presented_.mode == picture.mode && presented_.colours == colours) {
    rows = rows_changed(presented_, picture);
  }
  std::uint32_t* corner = pixels + area.y * pitch + area.x;
  const RowSpan drawn = scale_picture(scaler_, picture, colours, corner, pitch, area.width, area.height, rows);
  note.draw(corner, pitch, area.width, area.height, now_ns);
  hint.draw(corner, pitch, area.width, area.height, now_ns);
  card.draw(corner, pitch, area.width, area.height, now_ns);
  if (!direct) {
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, converted_.data(), surface->w * 4,
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect changed{area.x, area.y + drawn.first, area.width, drawn.last - drawn.first + 1};
  if (whole) {
    SDL_UpdateWindowSurface(window);
  } else if (!drawn.empty()) {
    SDL_UpdateWindowSurfaceRects(window, &changed, 1);
  }
  remember_picture(presented_, picture, colours);
}

}  // namespace kelpo
