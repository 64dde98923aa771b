// An image block as an image file carries it, held in storage of a fixed room.
#pragma once

#include <cstdint>
#include <string>

#include "platform/zeroed_bytes.h"

namespace kelpo {

enum class DrawMode { Copy, Xor };

struct Image {
  // Storage of words 0..upper_index, zero-filled: 2 * (upper_index + 1) bytes.
  explicit Image(int upper_index = 0, std::string role_name = {})
      : storage(2 * static_cast<std::size_t>(upper_index + 1)), role(std::move(role_name)) {}

  ZeroedBytes storage;  // width_bits (LE16), height (LE16), pixels row by row
  // What the image is, for error reports: its role in the sprite set and the
  // file it was loaded from (both empty for an image built in code).
  std::string role;
  std::string file;

  int width_bits() const { return byte_at(0) | byte_at(1) << 8; }
  int height() const { return byte_at(2) | byte_at(3) << 8; }
  int width() const { return width_bits() / 8; }
  // Pixel (i, j) from the top-left; pixels past the end of the room read as 0.
  std::uint8_t pixel(int i, int j) const {
    return byte_at(4 + static_cast<std::size_t>(j) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(i));
  }

 private:
  std::uint8_t byte_at(std::size_t offset) const { return offset < storage.size() ? storage[offset] : 0; }
};

}  // namespace kelpo
