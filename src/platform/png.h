// PNG files of what is on screen (shots, screenshots), byte-for-byte repeatable.
#pragma once

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace kelpo {

// The PNG file's bytes, 8-bit RGB.
std::string encode_png(const RgbPicture& picture);

// Writes it whole or not at all; throws OutputError "cannot write PATH: REASON".
void write_png(const std::filesystem::path& path, const RgbPicture& picture);

}  // namespace kelpo
