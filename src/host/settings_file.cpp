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
#include "platform/read_file.h"

namespace kelpo {

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

std::string named(const std::filesystem::path& path) { return "settings " + in_quotes(path.string()); }

// The file's text, when it is a regular file of at most max_settings_bytes;
// nothing when it does not exist. A FIFO or a device is refused for what it is.
std::optional<std::string> read_settings_text(const std::filesystem::path& path) {
  static_assert(settings_limit.bytes == max_settings_bytes);
  try {
    return read_file_text(path, settings_limit);
  } catch (const ReadError& error) {
    if (error.refusal == ReadRefusal::Missing && error.error == ENOENT) return std::nullopt;
    const bool cannot = error.refusal == ReadRefusal::Missing || error.refusal == ReadRefusal::Failed;
    throw SettingsError((cannot ? "cannot read settings " : "settings ") + std::string(error.what()));
  }
}

// A failed write is the player's to know, never the end of the game.
bool write_settings(const std::filesystem::path& path, const std::string& text, std::ostream& warn) {
  try {
    make_folder(path.parent_path());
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
  // Only what this run changed goes back: another window of the player's,
  // or the player's editor, may have changed the rest meanwhile.
  const bool fullscreen_changed = fullscreen != file.settings.fullscreen;
  const bool size_changed = size && size != file.settings.window_size;
  if (!fullscreen_changed && !size_changed) return;
  try {
    make_folder(file.path.parent_path());
  } catch (const OutputError& error) {
    warn << "kelpo: settings not saved: " << printable(error.what()) << '\n';
    return;
  }
  const FolderLock lock(file.path.parent_path());
  std::string now = file.text;
  try {
    if (auto current = read_settings_text(file.path)) now = std::move(*current);
  } catch (const SettingsError& error) {
    warn << "kelpo: settings not saved: " << error.what() << '\n';
    return;
  }
  std::string text = now;
  if (fullscreen_changed) text = with_setting(text, "fullscreen", fullscreen ? "yes" : "no");
  if (size_changed) text = with_setting(text, "window_size", std::to_string(size->width) + "x" + std::to_string(size->height));
  if (text == now) return;
  if (write_settings(file.path, text, warn)) file.text = std::move(text);
}

}  // namespace kelpo
