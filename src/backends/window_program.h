#pragma once

// kelpo links no SDL: a headless run maps none of the window's libraries
// (and kelpo, linked whole where it can be, no shared library at all). It
// hands a window's run to the same game linked with the window, its window
// program beside it, with the same arguments, environment and standard
// streams.
#include <string>

namespace kelpo {

// Does not come back when the window program starts; otherwise says why it
// could not.
std::string run_window_program(char** argv);

}  // namespace kelpo
