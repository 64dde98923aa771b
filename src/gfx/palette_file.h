// The JASC-PAL text palette file.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kelpo {

// The palette the game loads, by DOS name.
inline const std::string palette_file = "palettes\\kelpo.pal";

void load_palette_file(Platform& pc, std::string name);

}  // namespace kelpo
