// The one way a file is read whole: O_NONBLOCK, fstat, a bound, pieces.
#include "platform/read_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/safe_text.h"

namespace kelpo {

namespace {

// Opens a path, makes sure it is a regular file within a size limit, and reads it whole. The type
// and size come from the open descriptor, so they describe the very file that is then read, even
// if the path is replaced meanwhile. try_open_for_reading reports trouble through its arguments;
// the functions built on it turn that into a ReadError naming the quoted path.
[[noreturn]] void refuse(ReadRefusal why, int error, const std::filesystem::path& path, const std::string& reason) {
  throw ReadError(why, error, in_quotes(path.string()) + ": " + reason);
}

// ENOTDIR counts as missing too, since a folder on the way is not there; others, such as EACCES,
// are Failed.
[[noreturn]] void refuse_error(int error, const std::filesystem::path& path) {
  const ReadRefusal why = error == ENOENT || error == ENOTDIR ? ReadRefusal::Missing : ReadRefusal::Failed;
  refuse(why, error, path, std::generic_category().message(error));
}

}  // namespace

std::string not_a_file_kind(unsigned mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// A unit is used only when it divides exactly: 4194304 gives "4 MB", but 1572864 gives "1536 KB"
// and 1500 gives "1500 bytes".
std::string limit_text(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

Descriptor try_open_for_reading(const std::filesystem::path& path, std::uint64_t& size, int& error, unsigned& mode) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat about {};
  if (!fd || ::fstat(fd.get(), &about) != 0) {
    error = errno;
    return Descriptor();
  }
  mode = about.st_mode;
  if (!S_ISREG(about.st_mode)) {
    // Zero tells the caller that no system call failed and that mode holds the reason.
    error = 0;
    return Descriptor();
  }
  size = static_cast<std::uint64_t>(about.st_size);
  return fd;
}

Descriptor open_for_reading(const std::filesystem::path& path, std::uint64_t& size) {
  int error = 0;
  unsigned mode = 0;
  Descriptor fd = try_open_for_reading(path, size, error, mode);
  if (fd) return fd;
  if (error != 0) refuse_error(error, path);
  const std::string kind = not_a_file_kind(mode);
  refuse(ReadRefusal::NotAFile, 0, path, kind == "not a regular file" ? kind : kind + ", not a file");
}

namespace {

[[noreturn]] void refuse_size(const std::filesystem::path& path, const ReadLimit& limit) {
  refuse(ReadRefusal::TooLarge, 0, path, "larger than " + limit_text(limit.bytes) + ", more than " + limit.kind + " holds");
}

}  // namespace

Descriptor open_bounded(const std::filesystem::path& path, const ReadLimit& limit, std::uint64_t& size) {
  Descriptor fd = open_for_reading(path, size);
  if (size > limit.bytes) refuse_size(path, limit);
  return fd;
}

std::string read_file_text(const std::filesystem::path& path, const ReadLimit& limit) {
  std::uint64_t size = 0;
  const Descriptor fd = open_bounded(path, limit, size);
  const auto too_large = [&] { refuse_size(path, limit); };
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  constexpr std::size_t piece = std::size_t{64} << 10;
  // No further than one byte past the limit, should the file grow meanwhile.
  while (text.size() <= limit.bytes) {
    const std::size_t had = text.size();
    // The extra byte is what reveals growth. With a limit of 4096, the first read asks for 4097; a
    // file of exactly 4096 then gets a second read of 1 byte, which returns 0 and ends the loop.
    const std::size_t want = std::min(piece, limit.bytes + 1 - had);
    text.resize(had + want);
    const ssize_t got = ::read(fd.get(), text.data() + had, want);
    if (got < 0) {
      // Saved first, before another call can change errno.
      const int error = errno;
      text.resize(had);
      if (error == EINTR) continue;
      refuse_error(error, path);
    }
    // Drops the part of the piece that was not filled. A short read is no sign of the end; only 0
    // is.
    text.resize(had + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  if (text.size() > limit.bytes) too_large();
  return text;
}

}  // namespace kelpo
