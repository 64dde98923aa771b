// The desktop's icons for kelpo, drawn from the game's own hero.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "build.h"

namespace kelpo::art {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows from the top
};

inline constexpr std::array<int, 6> icon_sizes = {16, 32, 48, 64, 128, 256};

// The hero standing, on transparency, size x size pixels.
RgbaImage icon_image(const BuiltArt& art, int size);

// dir/hicolor/NxN/apps/kelpo.png for every size.
void write_icons(const BuiltArt& art, const std::filesystem::path& dir);

}  // namespace kelpo::art
