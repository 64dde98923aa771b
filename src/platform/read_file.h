// Reading a file the programs are given or keep: never waiting on a FIFO,
// never taking more than that kind of file can hold, read in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/files.h"

namespace kelpo {

// How much a kind of file may hold; what is larger is not one.
struct ReadLimit {
  std::size_t bytes;
  const char* kind;  // "a script", for "more than a script holds"
};

inline constexpr ReadLimit progress_limit{std::size_t{4} << 10, "a progress file"};
inline constexpr ReadLimit settings_limit{std::size_t{1} << 20, "a settings file"};
inline constexpr ReadLimit script_limit{std::size_t{4} << 20, "a script"};
// Far above any real one: the stage files, images and PNGs made so far are a few KB.
inline constexpr ReadLimit stage_file_limit{std::size_t{16} << 20, "a stage file"};
inline constexpr ReadLimit image_limit{std::size_t{16} << 20, "an image file"};
inline constexpr ReadLimit png_limit{std::size_t{64} << 20, "a PNG"};

enum class ReadRefusal {
  Missing,   // no such file (or folder on the way)
  NotAFile,  // a FIFO, a device, a folder, a socket
  TooLarge,  // past its limit
  Failed,    // the system's reason in error
};

// "'NAME': a FIFO, not a file", "'NAME': more than 4 MB, more than a script
// holds", "'NAME': Permission denied"; the name escaped and cut.
struct ReadError : std::runtime_error {
  ReadError(ReadRefusal why, int system_error, const std::string& message)
      : std::runtime_error(message), refusal(why), error(system_error) {}
  ReadRefusal refusal;
  int error;  // errno, when the system said why
};

// The path opened for reading when it is a regular file, with its size.
// A FIFO is opened without waiting for a writer and refused with the rest.
Descriptor open_for_reading(const std::filesystem::path& path, std::uint64_t& size);

// The same without throwing: nothing, with error the errno, or 0 and mode
// the file's type when it is there but not a regular file.
Descriptor try_open_for_reading(const std::filesystem::path& path, std::uint64_t& size, int& error, unsigned& mode);

// open_for_reading, and a file larger than limit refused as read_file_text refuses it.
Descriptor open_bounded(const std::filesystem::path& path, const ReadLimit& limit, std::uint64_t& size);

// What a file's type is called in a refusal ("a FIFO"); empty for a regular file.
std::string not_a_file_kind(unsigned mode);

// The whole of a regular file of at most limit bytes (a file that grows past
// it while read is refused too).
std::string read_file_text(const std::filesystem::path& path, const ReadLimit& limit);

// limit in words: "4 KB", "16 MB".
std::string limit_text(std::size_t bytes);

}  // namespace kelpo
