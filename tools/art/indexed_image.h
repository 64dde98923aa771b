// An 8-bit picture in palette indexes, as the art tools handle it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelpo::art {

// Any failure of the art tools: the message names the file and the fault.
struct ArtError : std::runtime_error {
  explicit ArtError(const std::string& message) : std::runtime_error(message) {}
};

struct IndexedImage {
  IndexedImage() = default;
  IndexedImage(int w, int h, std::uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows from the top, no padding

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::uint8_t at(int x, int y) const { return pixels[index(x, y)]; }
  void set(int x, int y, std::uint8_t c) {
    if (contains(x, y)) pixels[index(x, y)] = c;
  }
  bool operator==(const IndexedImage&) const = default;

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  }
};

IndexedImage mirrored(const IndexedImage& image);
IndexedImage scaled(const IndexedImage& image, int factor);  // nearest neighbour
// Copies src onto dst at (x, y); pixels of src equal to `skip` (when >= 0) are left out.
void blit(IndexedImage& dst, const IndexedImage& src, int x, int y, int skip = -1);

}  // namespace kelpo::art
