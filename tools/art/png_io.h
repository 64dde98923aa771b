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
  IndexedImage image;               // the indexes, for an indexed PNG
  std::optional<Palette> colours;   // an indexed PNG's own colour table
};

// An indexed PNG keeps its indexes. Any other PNG is matched pixel by pixel
// against `palette` (its colours as written or as the game shows them);
// a colour not in the palette is an error naming the pixel. A fully
// transparent pixel is colour 0, a partly transparent one is an error.
PngPicture read_png(const std::filesystem::path& path, const Palette* palette);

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
