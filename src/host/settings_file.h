// The settings file on disk: read at start, written on a first window run,
// and the window's fullscreen and size put back into it on quit.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/settings.h"

namespace kelpo {

struct SettingsFile {
  std::filesystem::path path;
  std::string text;  // as read (or as written)
  Settings settings;
};

// Reads path, reporting each bad line on warn ("kelpo: FILE:LINE: ...; line
// ignored"). A missing file is written with the defaults when create is
// set; otherwise it is an error (std::runtime_error).
SettingsFile load_settings(const std::filesystem::path& path, bool create, std::ostream& warn);

// Puts fullscreen (and the size, when the player resized the window) into
// the file, keeping every other line; a file that cannot be written is a warning.
void remember_window(SettingsFile& file, bool fullscreen, std::optional<WindowSize> size, std::ostream& warn);

}  // namespace kelpo
