// A screenshot as the window shows the screen: 4:3, every pixel a whole block.
#pragma once

#include <filesystem>

#include "platform/platform.h"

namespace kelpo {

struct BlockSize {
  int across = 1;
  int down = 1;
  bool operator==(const BlockSize&) const = default;
};

// The smallest whole blocks that blow a width x height screen up to at least
// 640x480 and within 2% of 4:3 (320x200: 5x6, 1600x1200; 720x400: 3x4).
BlockSize screenshot_blocks(int width, int height);

RgbPicture blown_up(const RgbPicture& picture, BlockSize blocks);

// Writes the screen's screenshot as kelpo-NNN.png, the first free number, into
// folder (made when missing); its full path. Throws std::runtime_error.
std::filesystem::path save_screenshot(const Platform& pc, const std::filesystem::path& folder);

}  // namespace kelpo
