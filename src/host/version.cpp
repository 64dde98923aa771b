/*
 * Gives --version, recording headers and the replay warning the same KELPO_VERSION text.
 */
#include "host/version.h"

namespace kelpo {

std::string kelpo_version() { return KELPO_VERSION; }

}  // namespace kelpo
