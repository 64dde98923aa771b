// The JASC-PAL text palette file.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kelpo {

void load_palette_file(Platform& pc, std::string name);

}  // namespace kelpo
