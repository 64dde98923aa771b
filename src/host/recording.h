// What a recording says about where it was made: kelpo's version and the data.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

// A digest of the game's data files (dos_names in data: names and bytes);
// nothing else in the folder counts, and nothing is held whole in memory.
std::string data_digest(const std::filesystem::path& data, const std::vector<std::string>& dos_names);

// The comment lines a recording starts with.
std::string recording_header(const std::string& version, const std::string& digest);

struct RecordingOrigin {
  std::optional<std::string> version;
  std::optional<std::string> digest;
};

// The origin from a recording's leading comment lines (nothing when absent).
RecordingOrigin recording_origin(std::string_view script);

// The warnings a replay gives when it was recorded elsewhere (empty: none).
std::string replay_warning(const RecordingOrigin& origin, const std::string& version, const std::string& digest);

}  // namespace kelpo
