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
// The page's icons for a phone's home screen and the install prompt.
inline constexpr std::array<int, 2> web_icon_sizes = {192, 512};
// The page's background behind a maskable icon.
inline constexpr std::uint32_t maskable_background = 0xFF111111U;

// The hero standing, on transparency, size x size pixels.
RgbaImage icon_image(const BuiltArt& art, int size);
// The same on an opaque square that the system may cut to any shape: the
// hero within the middle circle (80 % of the side across) that every shape keeps.
RgbaImage maskable_icon_image(const BuiltArt& art, int size);

// dir/hicolor/NxN/apps/kelpo.png for every size, and the page's
// dir/web/kelpo-N.png and dir/web/kelpo-maskable-N.png.
void write_icons(const BuiltArt& art, const std::filesystem::path& dir);

}  // namespace kelpo::art
