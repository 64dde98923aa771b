// The game's data files as the host's folders hold them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kelpo {

// A data file's DOS name as a path under the data folder, with the host's
// separator ("ind\\kelpo.stg" is "ind/kelpo.stg"); its case is kept.
inline std::string host_path(std::string_view dos_name) {
  std::string path(dos_name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace kelpo
