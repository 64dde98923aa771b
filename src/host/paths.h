// Where a desktop keeps a player's files (XDG base and user directories).
#pragma once

#include <filesystem>

namespace kelpo {

// $XDG_CONFIG_HOME/kelpo/kelpo.cfg, else ~/.config/kelpo/kelpo.cfg.
std::filesystem::path settings_path();

// $XDG_PICTURES_DIR/kelpo (also as user-dirs.dirs gives it), else ~/Pictures/kelpo.
std::filesystem::path default_screenshot_dir();

// ~ and ~/... made the home folder.
std::filesystem::path expand_home(const std::filesystem::path& path);

}  // namespace kelpo
