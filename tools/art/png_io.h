// PNG files for people who draw: indexed PNGs with the game's palette, and
// RGB PNGs matched back to it.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "indexed_image.h"
#include "palette.h"

namespace kelpo::art {

void write_indexed_png(const std::filesystem::path& path, const IndexedImage& image, const Palette& palette);

struct PngPicture {
  IndexedImage image;               // palette indexes
  std::optional<Palette> colours;   // an indexed PNG's own colour table
  long moved_pixels = 0;            // pixels given the nearest palette colour
};

// Every pixel is matched by its colour against `palette` (as written or as
// the game shows it), an indexed PNG's too: image editors reorder colour
// tables. Colours not in the palette are an error that lists them, unless
// `nearest` maps each to the nearest palette colour. A fully transparent
// pixel is colour 0, a partly transparent one is an error. Without a
// palette, an indexed PNG keeps its own indexes (a picture with its own
// colours).
PngPicture read_png(const std::filesystem::path& path, const Palette* palette, bool nearest = false);

// The picture file may carry colours of its own: an indexed PNG keeps its
// indexes and colour table; an RGB one is matched to the palette.
PngPicture read_picture_png(const std::filesystem::path& path, const Palette& palette, bool nearest = false);

}  // namespace kelpo::art

namespace kelpo::art {

struct RgbImage {
  RgbImage(int w, int h, Rgb8 fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  int width;
  int height;
  std::vector<Rgb8> pixels;
  void set(int x, int y, Rgb8 c) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = c;
  }
};

void write_rgb_png(const std::filesystem::path& path, const RgbImage& image);

}  // namespace kelpo::art
