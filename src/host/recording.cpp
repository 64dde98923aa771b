// Recordings carry their origin so that a replay on other data says so.
#include "host/recording.h"

#include "platform/platform.h"
#include "platform/safe_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace kelpo {

namespace {

// FNV-1a, 64 bits: enough to tell data sets apart, and the same everywhere.
struct Fnv {
  std::uint64_t value = 14695981039346656037ULL;
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      value ^= static_cast<unsigned char>(c);
      value *= 1099511628211ULL;
    }
  }
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

constexpr std::string_view version_prefix = "# kelpo ";
constexpr std::string_view version_suffix = " recording";
constexpr std::string_view digest_prefix = "# data ";

}  // namespace

std::string data_digest(const std::filesystem::path& data, const std::vector<std::string>& dos_names) {
  std::vector<std::pair<std::string, std::filesystem::path>> files;
  for (const std::string& dos_name : dos_names) {
    std::string name = lower(dos_name);
    std::replace(name.begin(), name.end(), '\\', '/');
    std::filesystem::path path;
    try {
      path = resolve_dos_path(data, dos_name);
    } catch (const GameError&) {
      continue;  // a missing file is told apart by its absence from the digest
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) files.emplace_back(name, path);
  }
  std::sort(files.begin(), files.end());
  Fnv fnv;
  std::vector<char> piece(1 << 16);
  for (const auto& [name, path] : files) {
    // A piece at a time: a file of any size costs the same memory.
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    fnv.add(name);
    fnv.add(std::string_view("\0", 1));
    fnv.add(std::to_string(error ? 0 : size));
    fnv.add(std::string_view("\0", 1));
    while (in) {
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      fnv.add(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv.value));
  return hex;
}

std::string recording_header(const std::string& version, const std::string& digest) {
  return std::string(version_prefix) + version + std::string(version_suffix) + "\n" + std::string(digest_prefix) +
         digest + "\n";
}

RecordingOrigin recording_origin(std::string_view script) {
  RecordingOrigin origin;
  std::size_t at = 0;
  while (at < script.size()) {
    const auto end = script.find('\n', at);
    std::string_view line = script.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? script.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] != '#') break;  // the header is the leading comments
    if (line.rfind(version_prefix, 0) == 0 && line.size() > version_prefix.size() + version_suffix.size() &&
        line.substr(line.size() - version_suffix.size()) == version_suffix) {
      origin.version = std::string(line.substr(version_prefix.size(),
                                               line.size() - version_prefix.size() - version_suffix.size()));
    } else if (line.rfind(digest_prefix, 0) == 0) {
      origin.digest = std::string(line.substr(digest_prefix.size()));
    }
  }
  return origin;
}

std::string replay_warning(const RecordingOrigin& origin, const std::string& version, const std::string& digest) {
  std::string text;
  if (origin.version && *origin.version != version) {
    text += "kelpo: warning: recorded by kelpo " + shortened(*origin.version) + ", replayed by kelpo " + version +
            "; it may play differently\n";
  }
  if (origin.digest && *origin.digest != digest) {
    text += "kelpo: warning: recorded with other data files; it may play differently\n";
  }
  return text;
}

}  // namespace kelpo
