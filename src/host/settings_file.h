// The settings file on disk: read at start, written on a first window run,
// and the window's fullscreen and size put back into it on quit.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/settings.h"

namespace kelpo {

// A settings file is a few KB; anything past this is not one.
inline constexpr std::size_t max_settings_bytes = std::size_t{1} << 20;

// A settings file that cannot be taken: a folder, a FIFO, a device, too
// large, unreadable (the message names the file and why).
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SettingsFile {
  std::filesystem::path path;
  std::string text;  // as read (or as written)
  Settings settings;
  bool write_back = true;  // false for a file that was refused: it is not ours to replace
};

// Reads path, reporting each bad line on warn ("kelpo: FILE:LINE: ...; line
// ignored"). A missing file is written with the defaults when create is
// set; otherwise it is an error, as is a file that is not a regular file of
// at most max_settings_bytes (SettingsError).
SettingsFile load_settings(const std::filesystem::path& path, bool create, std::ostream& warn);

// Puts fullscreen (and the size, when the player resized the window), each
// only when it differs from what the file said at the start of the run, into
// the file as it is now on disk, under a lock on its folder, keeping every
// other byte of every line; written whole or not at all, a failure being a warning.
void remember_window(SettingsFile& file, bool fullscreen, std::optional<WindowSize> size, std::ostream& warn);

}  // namespace kelpo
