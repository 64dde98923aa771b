// Where the game's files are when the command line does not say.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelpo {

// The folders to try, in order: the current directory, the program's own
// folder, and the installed data folder (relative to the program: share/kelpo
// from bin/, share/games/kelpo from games/; then the one it was built for).
// Duplicates are left out.
std::vector<std::filesystem::path> data_folders(const std::filesystem::path& current,
                                                const std::filesystem::path& program_dir,
                                                const std::filesystem::path& installed);

// A folder holds the game when its stage file and palette are there (any
// case); without_stage_file, when the stage file comes from elsewhere
// (--stages), the palette is enough.
bool holds_game_data(const std::filesystem::path& folder, bool without_stage_file = false);

std::optional<std::filesystem::path> find_data(const std::vector<std::filesystem::path>& folders,
                                               bool without_stage_file = false);

// The line that says where kelpo looked and how to name the folder.
std::string data_not_found_message(const std::vector<std::filesystem::path>& folders);

// The data folder of the installation this program was built for.
std::filesystem::path installed_data_dir();

// The folder the running program is in (empty when the system does not say).
std::filesystem::path program_dir();

}  // namespace kelpo
