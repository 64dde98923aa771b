// Whole files through a temporary file and a rename; growing files a line at a time.
#include "host/atomic_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

[[noreturn]] void refuse_link(const std::filesystem::path& path, const std::string& why) {
  throw OutputError("cannot write " + shortened(path.string()) + ": " + why + "; not written through");
}

// The file to replace for path: path itself, or the file a link leads to
// (a link to a link too) when the player made the link for themselves: every
// link on the way and the file are the running user's own, and the file is
// an existing regular file (the rule of the kernel's protected_symlinks, and
// stricter). Any other link is refused before a byte is written.
std::filesystem::path through_links(const std::filesystem::path& path) {
  const uid_t me = ::geteuid();
  std::filesystem::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      const int error = errno;
      if (at == path) return at;
      if (error == ENOENT) refuse_link(path, "a link to nothing (" + shortened(at.string()) + ")");
      throw OutputError(write_failure(path, error));
    }
    if (!S_ISLNK(info.st_mode)) {
      if (at == path) return at;
      if (!S_ISREG(info.st_mode)) refuse_link(path, "a link to " + file_kind(info.st_mode) + ", not to a file");
      if (info.st_uid != me) refuse_link(path, "a link to a file of another user");
      return at;
    }
    if (info.st_uid != me) refuse_link(path, "a link owned by another user");
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(at, error);
    if (error) throw OutputError(write_failure(path, error.value()));
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  throw OutputError(write_failure(path, ELOOP));
}

// A device or a FIFO, written to as it is: never waiting for a FIFO's reader,
// and never through a link put in its place since it was looked at.
int open_directly(const std::filesystem::path& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void write_directly(const std::filesystem::path& target, const std::filesystem::path& path, std::string_view bytes) {
  Fd out{open_directly(target)};
  if (out.fd < 0) throw OutputError(write_failure(path, errno));
  if (const int error = write_all(out.fd, bytes); error != 0) throw OutputError(write_failure(path, error));
  if (const int error = out.release_close(); error != 0) throw OutputError(write_failure(path, error));
}

// This host's name, for the temporary files' names.
const std::string& host_name() {
  static const std::string name = [] {
    char text[256] = {};
    if (::gethostname(text, sizeof text - 1) != 0 || text[0] == '\0') return std::string("host");
    std::string host(text);
    for (char& c : host) {
      if (c == '/' || c == '.') c = '-';
    }
    return host;
  }();
  return name;
}

// ".NAME.HOST." (NAME cut short: the whole must fit a file name): the start
// of every temporary file this host's writers make for NAME.
std::string temporary_start(const std::string& stem) { return "." + stem.substr(0, 96) + "." + host_name() + "."; }

// ".NAME.HOST.PID.": those this process makes.
std::string temporary_prefix(const std::string& stem, long pid) {
  return temporary_start(stem) + std::to_string(pid) + ".";
}

// Enough to keep two writers of one folder apart; O_EXCL does the rest.
std::string temporary_name(const std::string& stem) {
  static unsigned long count = 0;
  return temporary_prefix(stem, static_cast<long>(::getpid())) + std::to_string(++count) + ".tmp";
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
    temp.named = folder / temporary_name(stem);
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
    const std::filesystem::path name = folder / temporary_name(stem);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp.named = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

void remove_dead_temporaries(const std::filesystem::path& folder, const std::string& stem) {
  const std::string start = temporary_start(stem);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= start.size() + 4 || name.compare(0, start.size(), start) != 0 ||
        name.substr(name.size() - 4) != ".tmp") {
      continue;
    }
    // PID.N between them.
    const std::string_view rest = name.substr(start.size(), name.size() - start.size() - 4);
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || end == rest.data() + rest.size() || *end != '.' || pid <= 0) continue;
    if (pid == static_cast<long>(::getpid()) || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid()) {
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

void make_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw OutputError("cannot make the folder " + shortened(folder.string()) + ": " + error.message());
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;  // no lock then, as before there was one
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string write_failure(const std::filesystem::path& path, int error) {
  return "cannot write " + shortened(path.string()) + ": " + reason(error);
}

void write_file_whole(const std::filesystem::path& path, std::string_view bytes, WriteMode write_mode) {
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
  remove_dead_temporaries(folder, stem);
  // The new file gets the old one's permissions, else what the umask allows.
  const bool keep = exists && write_mode == WriteMode::Kept;
  const mode_t mode = keep ? (info.st_mode & 07777) : 0666;
  // Without /proc an unnamed file cannot be given a name: a named one then.
  for (const bool unnamed : {true, false}) {
    Temporary temp = make_temporary(folder, stem, mode, unnamed);
    if (temp.file.fd < 0) throw OutputError(write_failure(path, errno));
    auto fail = [&](int error) {
      if (!temp.named.empty()) ::unlink(temp.named.c_str());
      throw OutputError(write_failure(path, error));
    };
    if (keep) {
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
  temporary_.clear();
  target_ = through_links(path);
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) throw OutputError(write_failure(path, errno));
  if (exists && S_ISDIR(info.st_mode)) throw OutputError(write_failure(path, EISDIR));
  regular_ = !exists || S_ISREG(info.st_mode);
  if (!regular_) {
    // A device (/dev/null, /dev/full, a terminal) takes the lines as they come.
    fd_ = open_directly(target_);
    if (fd_ < 0) throw OutputError(write_failure(path, errno));
    return;
  }
  // The lines go to a new file beside the old one, which stays whole until
  // the new one takes its place.
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  const std::string stem = target_.filename().string();
  remove_dead_temporaries(folder, stem);
  const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
  Temporary temp = make_temporary(folder, stem, mode, false);
  if (temp.file.fd < 0) throw OutputError(write_failure(path, errno));
  fd_ = std::exchange(temp.file.fd, -1);
  temporary_ = std::move(temp.named);
  if (exists) {
    (void)::fchown(fd_, info.st_uid, info.st_gid);
    (void)::fchmod(fd_, mode);
  }
}

bool LineFile::publish() {
  if (temporary_.empty()) return true;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    failure_ = reason(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

void LineFile::close() {
  if (fd_ < 0) return;
  const bool failed_before = !failure_.empty();
  write_whole_lines();
  if (!temporary_.empty()) {
    const auto discard = [this] {
      ::unlink(temporary_.c_str());
      temporary_.clear();
    };
    if (length_ == 0 && !failure_.empty()) {
      discard();  // a file that failed before its first line would only take the old one's place
    } else if (::fsync(fd_) != 0) {
      if (failure_.empty()) failure_ = reason(errno);
      discard();
    } else if (!publish()) {
      discard();
    }
  }
  ::close(fd_);
  fd_ = -1;
  if (!failed_before && !failure_.empty() && on_failure) on_failure(*this);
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
  // Where the run may be killed, what it wrote so far must outlast it.
  if (publish_each_line && !publish()) {
    errno = EIO;
    return false;
  }
  return true;
}

}  // namespace kelpo
