// Whole files through a temporary file and a rename; growing files a line at a time.
#include "host/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/safe_text.h"

namespace kelpo {

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

// Writes all of bytes, however the system splits it; errno on failure.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A descriptor that closes itself; close's own failure is the caller's to ask.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release_close() {
    const int result = ::close(fd);
    fd = -1;
    return result == 0 ? 0 : errno;
  }
};

// The file a link leads to (a link to a link too), so the rename replaces
// the player's file and leaves the link alone.
std::filesystem::path through_links(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(at, error);
    if (error) return at;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  throw OutputError(write_failure(path, ELOOP));
}

void write_directly(const std::filesystem::path& target, const std::filesystem::path& path, std::string_view bytes) {
  Fd out{::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY)};
  if (out.fd < 0) throw OutputError(write_failure(path, errno));
  if (const int error = write_all(out.fd, bytes); error != 0) throw OutputError(write_failure(path, error));
  if (const int error = out.release_close(); error != 0) throw OutputError(write_failure(path, error));
}

// Enough to keep two writers of one folder apart; O_EXCL does the rest.
std::string random_suffix() {
  static unsigned long count = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%d.%lu", static_cast<int>(::getpid()), ++count);
  return text;
}

// A file in folder with no name yet (O_TMPFILE): a kill before the rename
// leaves nothing behind. Where the file system cannot, a named one.
struct Temporary {
  Fd file;
  std::filesystem::path named;  // empty for an unnamed file
};

Temporary make_temporary(const std::filesystem::path& folder, const std::string& stem, mode_t mode, bool unnamed) {
  Temporary temp;
#ifdef O_TMPFILE
  if (unnamed) {
    temp.file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (temp.file.fd >= 0) return temp;
  }
#endif
  for (int tries = 0; tries < 100; ++tries) {
    temp.named = folder / ("." + stem + "." + random_suffix() + ".tmp");
    temp.file.fd = ::open(temp.named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (temp.file.fd >= 0 || errno != EEXIST) break;
  }
  if (temp.file.fd < 0) temp.named.clear();
  return temp;
}

// Gives the unnamed file a name beside the target, for the rename.
int name_temporary(Temporary& temp, const std::filesystem::path& folder, const std::string& stem) {
  if (!temp.named.empty()) return 0;
  const std::string self = "/proc/self/fd/" + std::to_string(temp.file.fd);
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path name = folder / ("." + stem + "." + random_suffix() + ".tmp");
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp.named = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

std::string write_failure(const std::filesystem::path& path, int error) {
  return "cannot write " + shortened(path.string()) + ": " + reason(error);
}

void write_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path target = through_links(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) throw OutputError(write_failure(path, errno));
  if (exists && S_ISDIR(info.st_mode)) throw OutputError(write_failure(path, EISDIR));
  if (exists && !S_ISREG(info.st_mode)) {
    write_directly(target, path, bytes);
    return;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string stem = target.filename().string();
  // The new file gets the old one's permissions, else what the umask allows.
  const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
  // Without /proc an unnamed file cannot be given a name: a named one then.
  for (const bool unnamed : {true, false}) {
    Temporary temp = make_temporary(folder, stem, mode, unnamed);
    if (temp.file.fd < 0) throw OutputError(write_failure(path, errno));
    auto fail = [&](int error) {
      if (!temp.named.empty()) ::unlink(temp.named.c_str());
      throw OutputError(write_failure(path, error));
    };
    if (exists) {
      // The new file is the old one's: its owner where we may, and its
      // permissions, which the umask must not narrow.
      // An owner we may not give it (not root) leaves it ours.
      [[maybe_unused]] const bool owned = ::fchown(temp.file.fd, info.st_uid, info.st_gid) == 0;
      (void)::fchmod(temp.file.fd, mode);
    }
    if (const int error = write_all(temp.file.fd, bytes); error != 0) fail(error);
    if (::fsync(temp.file.fd) != 0) fail(errno);
    if (const int error = name_temporary(temp, folder, stem); error != 0) {
      if (temp.named.empty() && (error == ENOENT || error == EPERM || error == EACCES) && unnamed) continue;
      fail(error);
    }
    if (const int error = temp.file.release_close(); error != 0) fail(error);
    if (::rename(temp.named.c_str(), target.c_str()) != 0) fail(errno);
    break;
  }
  // The rename itself reaches the disk with the folder.
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) (void)::fsync(dir.fd);
}

LineFile::~LineFile() { close(); }

void LineFile::open(const std::filesystem::path& path) {
  close();
  path_ = path;
  failure_.clear();
  pending_.clear();
  length_ = 0;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) throw OutputError(write_failure(path, errno));
  struct stat info {};
  regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

void LineFile::close() {
  if (fd_ < 0) return;
  write_whole_lines();
  ::close(fd_);
  fd_ = -1;
}

LineFile::int_type LineFile::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (!failure_.empty()) return on_failure ? c : traits_type::eof();
  pending_ += traits_type::to_char_type(c);
  return c;
}

std::streamsize LineFile::xsputn(const char* text, std::streamsize count) {
  if (!failure_.empty()) return on_failure ? count : 0;
  pending_.append(text, static_cast<std::size_t>(count));
  return count;
}

int LineFile::sync() {
  const bool failed_before = !failure_.empty();
  if (write_whole_lines()) return 0;
  if (!on_failure) return -1;
  if (!failed_before) on_failure(*this);
  return 0;
}

bool LineFile::write_whole_lines() {
  if (!failure_.empty() || fd_ < 0) return failure_.empty();
  const std::size_t end = pending_.rfind('\n');
  if (end == std::string::npos) return true;
  const std::string_view lines(pending_.data(), end + 1);
  if (const int error = write_all(fd_, lines); error != 0) {
    failure_ = reason(error);
    // A line the disk took only in part would be a different key on replay.
    if (regular_ && ::ftruncate(fd_, length_) == 0) (void)::lseek(fd_, length_, SEEK_SET);
    errno = error;
    return false;
  }
  length_ += static_cast<long long>(lines.size());
  pending_.erase(0, end + 1);
  return true;
}

}  // namespace kelpo
