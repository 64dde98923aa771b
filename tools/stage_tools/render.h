// A stage as the game draws it, the hero at his start, as a PNG; with the
// solver's way marked on it if asked.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/platform.h"
#include "solver.h"

namespace kelpo::stage_tools {

// Stage `number` of `file`, drawn with the images and palette of data_dir.
// `way` (may be empty): where each pass leaves the hero, marked at his middle.
RgbPicture render_stage(const std::filesystem::path& file, int number, const std::filesystem::path& data_dir,
                        const std::vector<HeroSpot>& way);

}  // namespace kelpo::stage_tools
