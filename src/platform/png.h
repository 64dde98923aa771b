// PNG files of what is on screen (shots, screenshots), byte-for-byte repeatable.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kelpo {

// The PNG file's bytes, 8-bit RGB; the host writes them (write_png in host/atomic_file.h).
std::string encode_png(const RgbPicture& picture);

}  // namespace kelpo
