// kelpo's version, as --version and recordings give it.
#pragma once

#include <string>

namespace kelpo {

std::string kelpo_version();

}  // namespace kelpo
