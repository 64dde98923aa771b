// The master palette: JASC-PAL text, 256 colours on the 0..255 scale.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace kelpo::art {

struct Rgb8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb8&) const = default;
};

using Palette = std::array<Rgb8, 256>;

// Reads a JASC-PAL file of 1 to 256 colours (missing entries are black).
Palette read_palette(const std::filesystem::path& path);
// Writes all 256 colours with CR LF line ends, as the game reads them.
void write_palette(const std::filesystem::path& path, const Palette& palette);

// What the game puts in the DAC for a palette file component (0..63).
int dac_level(int component);
// The colour the game shows for a palette entry, back on the 0..255 scale.
Rgb8 shown_colour(Rgb8 colour);

}  // namespace kelpo::art
