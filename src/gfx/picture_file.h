// The 256-colour picture file (8-bit uncompressed BMP), drawn row by row from the bottom.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kelpo {

void show_picture_file(Platform& pc, const std::string& name, std::int16_t x0, std::int16_t y0);

}  // namespace kelpo
