// The "@N" script that plays a stage file headless from the intro to the
// victory, each key typed at the keyboard read that needs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "play.h"

namespace kelpo::stage_tools {

// ways[k] are the passes of stage first_stage + k, through the last stage of
// the file. The script is for "kelpo --headless [--stage first_stage]".
// Throws std::runtime_error when a way does not finish its stage.
std::string winning_script(const std::filesystem::path& file, int first_stage,
                           const std::vector<std::vector<Pass>>& ways);

}  // namespace kelpo::stage_tools
