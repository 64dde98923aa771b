// Recordings carry their origin so that a replay on other data says so.
#include "host/recording.h"

#include "host/data_path.h"
#include "host/digest.h"
#include "platform/decimal.h"
#include "platform/platform.h"
#include "platform/read_file.h"
#include "platform/safe_text.h"
#include "script/script.h"
#include "stage/stage.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <vector>

namespace kelpo {

namespace {

// Ties a recording to the data and the kelpo version it was made with. data_digest hashes the game
// files into a hex text, recording_header writes it with the start options as comment lines, and
// recording_origin reads those lines back. replay_warning then compares what was read with the
// values of the present run. Header and reader share the prefix constants below, so changing one
// of them makes existing recordings lose that piece of their origin.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

constexpr std::string_view version_prefix = "# kelpo ";
constexpr std::string_view version_suffix = " recording";
constexpr std::string_view digest_prefix = "# data ";
constexpr std::string_view stages_prefix = "# stages ";
constexpr std::string_view first_stage_prefix = "# --stage ";
constexpr std::string_view keys_kept_line = "# keys_while_moving = kept";

// A file's name as the digest has it: lower case, forward slashes. These
// bytes are in every recording's header, so they never change.
std::string digest_name(std::string_view dos_name) { return lower(host_path(dos_name)); }

}  // namespace

std::string data_digest(const std::filesystem::path& data, const std::vector<std::string>& dos_names,
                        const std::optional<std::filesystem::path>& stages_file) {
  // Put through the same digest_name as the files' names, so that the comparison in the loop does
  // not depend on case or slashes.
  const std::string digest_stage_name = digest_name(stage_file_name);
  std::vector<std::pair<std::string, std::filesystem::path>> files;
  for (const std::string& dos_name : dos_names) {
    const std::string name = digest_name(dos_name);
    // A stage file given in place of the data's counts under the data's name.
    if (stages_file && name == digest_stage_name) continue;
    std::filesystem::path path;
    try {
      path = resolve_dos_path(data, dos_name);
    } catch (const GameError&) {
      continue;  // a missing file is told apart by its absence from the digest
    }
    std::error_code error;
    // Folders and other things that are not regular files are left out, just like missing ones.
    if (std::filesystem::is_regular_file(path, error)) files.emplace_back(name, path);
  }
  if (stages_file) files.emplace_back(digest_stage_name, *stages_file);
  // Sorting by name makes the digest independent of the order of dos_names.
  std::sort(files.begin(), files.end());
  Fnv fnv;
  for (const auto& [name, path] : files) {
    std::uint64_t opened_size = 0;
    int open_error = 0;
    unsigned mode = 0;
    const Descriptor in = try_open_for_reading(path, opened_size, open_error, mode);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    fnv.add(name);
    // The zero byte marks where the name ends and the size begins, so that digits cannot slide
    // from one to the other. The length 1 is given because a plain "\0" literal would make an
    // empty view.
    fnv.add(std::string_view("\0", 1));
    fnv.add(std::to_string(error ? 0 : size));
    fnv.add(std::string_view("\0", 1));
    // A file that cannot be opened still counts by its name and size; only its bytes are left out.
    if (in) (void)add_file_bytes(fnv, in.get());
  }
  return fnv.hex();
}

std::string recording_header(const std::string& version, const std::string& digest, const RecordingStart& start) {
  std::string text = std::string(version_prefix) + version + std::string(version_suffix) + "\n" +
                     std::string(digest_prefix) + digest + "\n";
  // No line at all for an unknown stage digest: recording_origin then leaves the field empty, and
  // replay_warning skips the stage comparison.
  if (!start.stages_digest.empty()) text += std::string(stages_prefix) + start.stages_digest + "\n";
  text += std::string(first_stage_prefix) + std::to_string(start.first_stage) + "\n";
  // Only the "kept" case is written, so a header without this line reads back as false.
  if (start.keys_kept) text += std::string(keys_kept_line) + "\n";
  return text;
}

RecordingOrigin recording_origin(std::string_view script) {
  RecordingOrigin origin;
  // The header is the leading comments, as the script reader sees them.
  for (const std::string_view line : leading_comments(script)) {
    // The size test keeps prefix and suffix from overlapping and the version from being empty. "#
    // kelpo 1.2 recording" has 21 characters; less 8 and 10, that leaves the 3 of "1.2".
    if (line.rfind(version_prefix, 0) == 0 && line.size() > version_prefix.size() + version_suffix.size() &&
        line.substr(line.size() - version_suffix.size()) == version_suffix) {
      origin.version = std::string(line.substr(version_prefix.size(),
                                               line.size() - version_prefix.size() - version_suffix.size()));
    } else if (line.rfind(digest_prefix, 0) == 0) {
      origin.digest = std::string(line.substr(digest_prefix.size()));
    } else if (line.rfind(stages_prefix, 0) == 0) {
      origin.stages_digest = std::string(line.substr(stages_prefix.size()));
    } else if (line.rfind(first_stage_prefix, 0) == 0) {
      const std::string_view number = line.substr(first_stage_prefix.size());
      const auto stage = parse_whole<int>(number);
      // A number that does not parse or lies outside 1 to highest_stage is passed over, leaving
      // first_stage as it was.
      if (stage && *stage >= 1 && *stage <= highest_stage) origin.first_stage = stage;
    } else if (line == keys_kept_line) {
      origin.keys_kept = true;
    }
  }
  return origin;
}

std::string replay_warning(const RecordingOrigin& origin, const std::string& version, const std::string& digest,
                           const std::string& stages_digest) {
  std::string text;
  // An origin without a version gives no warning: only a known difference counts.
  if (origin.version && *origin.version != version) {
    text += "kelpo: warning: recorded by kelpo " + shortened(*origin.version) + ", replayed by kelpo " + version +
            "; it may play differently\n";
  }
  // The stage file is compared first because its bytes are part of the data digest too. Another
  // stage file would otherwise be reported merely as other data, and the else keeps it to one
  // line. With either stage digest unknown, the data digest decides.
  if (origin.stages_digest && !stages_digest.empty() && *origin.stages_digest != stages_digest) {
    text += "kelpo: warning: recorded with another stage file (" + *origin.stages_digest + ", this one is " +
            stages_digest + "); it may play differently\n";
  } else if (origin.digest && *origin.digest != digest) {
    text += "kelpo: warning: recorded with other data files; it may play differently\n";
  }
  return text;
}

}  // namespace kelpo
