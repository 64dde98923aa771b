// PNG files of what is on screen (shots, screenshots), byte-for-byte repeatable.
#pragma once

#include <filesystem>

#include "platform/platform.h"

namespace kelpo {

// Writes 8-bit RGB; throws std::runtime_error on failure.
void write_png(const std::filesystem::path& path, const RgbPicture& picture);

}  // namespace kelpo
