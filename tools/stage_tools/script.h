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
// ticks since the program started), each ending in what it is: "# at rest,
// from X ms" or "# W ms after the run's first key (A to B ms)". shift, when
// given, moves keys off their planned moments by that fraction of their
// window (-0.5 and 0.5: its ends), given the key's number in the script from
// 0. A key pressed at rest is moved with the keys of its run, and its window
// counts as [earliest, earliest + 2 rest_pause_ms]; a key pressed while a
// move is under way is moved alone, as a person who times it from the
// run's first key.
std::string timed_script(const std::vector<HumanWay>& ways, int first_stage,
                         const std::function<double(std::size_t)>& shift = {});

}  // namespace kelpo::stage_tools
