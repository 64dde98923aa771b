// Finding the game's files: the current directory, beside the program, installed.
#include "host/data_search.h"

#include <algorithm>
#include <system_error>

#include "gfx/palette_file.h"
#include "platform/platform.h"
#include "stage/stage.h"

namespace kelpo {

namespace {

// Lists the folders that may hold the game's files and picks the first that does. data_folders
// builds the list in order of preference, find_data tests each entry with holds_game_data, and
// data_not_found_message names the list in an error. Entries pass through normal, which resolves
// links and dots so that two spellings of one folder compare equal; if the system reports an
// error, it tidies the path as text only.
std::filesystem::path normal(const std::filesystem::path& folder) {
  std::error_code error;
  const auto absolute = std::filesystem::weakly_canonical(folder, error);
  return error ? folder.lexically_normal() : absolute;
}

}  // namespace

std::vector<std::filesystem::path> data_folders(const std::filesystem::path& current,
                                                const std::filesystem::path& program_dir,
                                                const std::filesystem::path& installed) {
  std::vector<std::filesystem::path> folders;
  auto add = [&folders](const std::filesystem::path& folder) {
    // An empty path means the folder is unknown, as when program_dir cannot read its link.
    if (folder.empty()) return;
    const auto path = normal(folder);
    if (std::find(folders.begin(), folders.end(), path) == folders.end()) folders.push_back(path);
  };
  add(current);
  add(program_dir);
  // Installed: bin/ beside share/kelpo, or games/ beside share/games/kelpo
  // as Debian lays out its games.
  if (!program_dir.empty()) {
    const auto share = program_dir / ".." / "share";
    // From /usr/games this gives /usr/share/games/kelpo, from /usr/bin /usr/share/kelpo, once
    // normal has removed the "..".
    add(program_dir.filename() == "games" ? share / "games" / "kelpo" : share / "kelpo");
  }
  add(installed);
  return folders;
}

bool holds_game_data(const std::filesystem::path& folder, bool without_stage_file) {
  const auto there = [&folder](const std::string& name) {
    // resolve_dos_path reports a missing file by throwing; exceptions other than GameError pass
    // through.
    try {
      resolve_dos_path(folder, name);
      return true;
    } catch (const GameError&) {
      return false;
    }
  };
  return (without_stage_file || there(stage_file_name)) && there(palette_file);
}

std::optional<std::filesystem::path> find_data(const std::vector<std::filesystem::path>& folders,
                                               bool without_stage_file) {
  for (const auto& folder : folders) {
    if (holds_game_data(folder, without_stage_file)) return folder;
  }
  return std::nullopt;
}

std::string data_not_found_message(const std::vector<std::filesystem::path>& folders) {
  std::string text = "the game's files (ind/kelpo.stg, palettes/, tiles/) are not in ";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Three folders read "A, B or C".
    if (i > 0) text += i + 1 == folders.size() ? " or " : ", ";
    text += folders[i].string();
  }
  return text + "; name their folder with --data DIR";
}

std::filesystem::path installed_data_dir() { return KELPO_INSTALLED_DATA_DIR; }

std::filesystem::path program_dir() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace kelpo
