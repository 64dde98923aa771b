// Reading and writing the settings file.
#include "host/settings_file.h"

#include <cerrno>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/atomic_file.h"
#include "platform/safe_text.h"
#include "platform/errors.h"

namespace kelpo {

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

std::string named(const std::filesystem::path& path) { return "settings " + in_quotes(path.string()); }

// The file's text, when it is a regular file of at most max_settings_bytes;
// nothing when it does not exist. A FIFO or a device is never opened for
// long: O_NONBLOCK, then refused for what it is.
std::optional<std::string> read_settings_text(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw SettingsError("cannot read " + named(path) + ": " + reason(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw SettingsError("cannot read " + named(path) + ": " + reason(errno));
  if (S_ISDIR(info.st_mode)) throw SettingsError(named(path) + " is a directory");
  if (!S_ISREG(info.st_mode)) throw SettingsError(named(path) + " is not a regular file");
  if (info.st_size > static_cast<off_t>(max_settings_bytes)) {
    throw SettingsError(named(path) + " is larger than " + std::to_string(max_settings_bytes >> 20) + " MB");
  }
  // No further than one byte past the limit, should the file grow meanwhile.
  std::string text(max_settings_bytes + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SettingsError("cannot read " + named(path) + ": " + reason(errno));
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > max_settings_bytes) {
    throw SettingsError(named(path) + " is larger than " + std::to_string(max_settings_bytes >> 20) + " MB");
  }
  text.resize(size);
  return text;
}

// A failed write is the player's to know, never the end of the game.
bool write_settings(const std::filesystem::path& path, const std::string& text, std::ostream& warn) {
  try {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    write_file_whole(path, text);
    return true;
  } catch (const OutputError& error) {
    warn << "kelpo: settings not saved: " << printable(error.what()) << '\n';
    return false;
  }
}

}  // namespace

SettingsFile load_settings(const std::filesystem::path& path, bool create, std::ostream& warn) {
  SettingsFile file{path, {}, default_settings()};
  std::optional<std::string> text = read_settings_text(path);
  if (!text) {
    if (!create) throw SettingsError("cannot read " + named(path) + ": " + reason(ENOENT));
    file.text = default_settings_text();
    write_settings(path, file.text, warn);
    return file;
  }
  file.text = std::move(*text);
  ReadSettings read = parse_settings(file.text);
  for (const SettingsProblem& problem : read.problems) {
    warn << "kelpo: " << printable(path.string()) << ':' << problem.line << ": " << printable(problem.text)
         << "; line ignored\n";
  }
  file.settings = std::move(read.settings);
  return file;
}

void remember_window(SettingsFile& file, bool fullscreen, std::optional<WindowSize> size, std::ostream& warn) {
  if (!file.write_back) return;
  // The player may have edited the file while the game ran: their text wins.
  std::string now = file.text;
  try {
    if (auto current = read_settings_text(file.path)) now = std::move(*current);
  } catch (const SettingsError& error) {
    warn << "kelpo: settings not saved: " << error.what() << '\n';
    return;
  }
  std::string text = with_setting(now, "fullscreen", fullscreen ? "yes" : "no");
  if (size) text = with_setting(text, "window_size", std::to_string(size->width) + "x" + std::to_string(size->height));
  if (text == now) return;
  if (write_settings(file.path, text, warn)) file.text = std::move(text);
}

}  // namespace kelpo
