// Digests that tell files apart: the data set of a recording, the stage file
// of a recording and of the progress kept for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelpo {

// FNV-1a, 64 bits: enough to tell data sets apart, and the same everywhere.
struct Fnv {
  std::uint64_t value = 14695981039346656037ULL;
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      value ^= static_cast<unsigned char>(c);
      value *= 1099511628211ULL;
    }
  }
  // 16 lower-case hex digits.
  std::string hex() const;
};

std::string bytes_digest(std::string_view bytes);
// Adds the bytes of the file open on fd from where it stands to its end;
// false when a read fails (what came before it added).
bool add_file_bytes(Fnv& fnv, int fd);
// The digest of a file's bytes; nothing when it cannot be read.
std::optional<std::string> file_digest(const std::filesystem::path& file);

}  // namespace kelpo
