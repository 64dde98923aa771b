// The "@N" script that plays a stage file headless from the intro to the
// victory, each key typed at the keyboard read that needs it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "play.h"
#include "timing.h"

namespace kelpo::stage_tools {

// ways[k] are the passes of stage first_stage + k, through the last stage of
// the file. The script is for "kelpo --headless [--stage first_stage]".
// Throws std::runtime_error when a way does not finish its stage.
std::string winning_script(const std::filesystem::path& file, int first_stage,
                           const std::vector<std::vector<Pass>>& ways);

// The same game played by hand: timed key lines ("TIME key NAME", in clock
// ticks since the program started), each key pressed its planned delay
// after the key before it. shift, when given, moves each delay by that
// fraction of its window (from -0.5 to 0.5: the window's ends), given the
// key's number in the script from 0; a key at rest has the window
// [earliest, earliest + 2 rest_pause_ms] for it.
std::string timed_script(const std::vector<HumanWay>& ways, int first_stage,
                         const std::function<double(std::size_t)>& shift = {});

}  // namespace kelpo::stage_tools
