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
// With stages_file, that file's bytes stand for the stage file (stage_file_name), as in play.
std::string data_digest(const std::filesystem::path& data, const std::vector<std::string>& dos_names,
                        const std::optional<std::filesystem::path>& stages_file = std::nullopt);

// How the recorded run started, beyond the data: what a replay must do the same.
struct RecordingStart {
  int first_stage = 1;        // --stage
  std::string stages_digest;  // the stage file played (empty: not known)
  bool keys_kept = false;     // keys_while_moving = kept
};

// The comment lines a recording starts with.
std::string recording_header(const std::string& version, const std::string& digest,
                             const RecordingStart& start = {});

struct RecordingOrigin {
  std::optional<std::string> version;
  std::optional<std::string> digest;
  std::optional<std::string> stages_digest;
  std::optional<int> first_stage;
  bool keys_kept = false;
};

// The origin from a recording's leading comment lines (nothing when absent).
RecordingOrigin recording_origin(std::string_view script);

// The warnings a replay gives when it was recorded elsewhere (empty: none):
// a line for another version, one for other data (the stage file first).
std::string replay_warning(const RecordingOrigin& origin, const std::string& version, const std::string& digest,
                           const std::string& stages_digest = {});

}  // namespace kelpo
