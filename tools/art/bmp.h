// The 256-colour picture file: an uncompressed 8-bit Windows BMP.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "indexed_image.h"
#include "palette.h"

namespace kelpo::art {

// 40-byte information header, 256-entry colour table at 54, pixels at 1078,
// rows bottom first, each padded to a multiple of 4 bytes.
std::vector<std::uint8_t> encode_bmp(const IndexedImage& image, const Palette& colour_table);

struct BmpPicture {
  IndexedImage image;
  Palette colour_table{};
};
BmpPicture decode_bmp(const std::vector<std::uint8_t>& bytes, const std::string& name);

}  // namespace kelpo::art
