// Where a desktop keeps a player's files (XDG base and user directories).
#pragma once

#include <filesystem>
#include <optional>

namespace kelpo {

// $HOME, else the user database's home; nothing when neither has one.
std::optional<std::filesystem::path> home_dir();

// $XDG_CONFIG_HOME/kelpo/kelpo.cfg, else ~/.config/kelpo/kelpo.cfg; empty
// with no home (then nothing is kept).
std::filesystem::path settings_path();

// $XDG_PICTURES_DIR/kelpo (also as user-dirs.dirs gives it), else
// ~/Pictures/kelpo; empty with no home.
std::filesystem::path default_screenshot_dir();

// ~ and ~/... made the home folder.
std::filesystem::path expand_home(const std::filesystem::path& path);

}  // namespace kelpo
