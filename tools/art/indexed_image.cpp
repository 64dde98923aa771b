/*
 * Mirrors, enlarges and overlays indexed images; the first two return a new image, while blit
 * changes its destination.
 */
#include "indexed_image.h"

namespace kelpo::art {

IndexedImage mirrored(const IndexedImage& image) {
  IndexedImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.set(image.width - 1 - x, y, image.at(x, y));
  return out;
}

IndexedImage scaled(const IndexedImage& image, int factor) {
  IndexedImage out(image.width * factor, image.height * factor);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.set(x, y, image.at(x / factor, y / factor));
  return out;
}

// set() ignores points outside dst, so src may overhang any edge and x and y may be negative.
void blit(IndexedImage& dst, const IndexedImage& src, int x, int y, int skip) {
  for (int j = 0; j < src.height; ++j)
    for (int i = 0; i < src.width; ++i) {
      const std::uint8_t c = src.at(i, j);
      if (skip >= 0 && c == skip) continue;
      dst.set(x + i, y + j, c);
    }
}

}  // namespace kelpo::art
