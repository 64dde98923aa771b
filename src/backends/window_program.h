#pragma once

// A kelpo linked whole, C library included, starts without the loader's
// work, but cannot load the window module: SDL and the window's other
// libraries are built on the shared C library. Such a kelpo hands a window's
// run to the same game linked with it, its window program beside it, with the
// same arguments, environment and standard streams.
#include <string>

namespace kelpo {

// Does not come back when the window program starts; otherwise says why it
// could not.
std::string run_window_program(char** argv);

}  // namespace kelpo
