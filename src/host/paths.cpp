// The XDG folders for the settings file and the screenshots.
#include "host/paths.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace kelpo {

namespace {

// Works out the player's folders from environment variables, falling back on the home folder.
// from_env accepts only absolute values and otherwise returns an empty path, which its callers
// take as the sign to try the next source. Screenshots have the longest chain: the variable, then
// user-dirs.dirs, then Pictures under home.
std::filesystem::path from_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path home() {
  const char* value = std::getenv("HOME");
  return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path(".");
}

std::filesystem::path config_home() {
  const auto dir = from_env("XDG_CONFIG_HOME");
  return dir.empty() ? home() / ".config" : dir;
}

// XDG_PICTURES_DIR="$HOME/Pictures" as xdg-user-dirs writes it.
std::filesystem::path pictures_from_user_dirs() {
  std::ifstream in(config_home() / "user-dirs.dirs");
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The size test rejects a line that ends at the key, whose own quote would otherwise pass for
    // the closing one.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // relative_path drops the slash left after "$HOME"; joining an absolute path would discard
    // home().
    if (value.rfind("$HOME", 0) == 0) return home() / std::filesystem::path(value.substr(5)).relative_path();
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

}  // namespace

std::filesystem::path settings_path() { return config_home() / "kelpo" / "kelpo.cfg"; }

std::filesystem::path default_screenshot_dir() {
  auto pictures = from_env("XDG_PICTURES_DIR");
  if (pictures.empty()) pictures = pictures_from_user_dirs();
  if (pictures.empty()) pictures = home() / "Pictures";
  return pictures / "kelpo";
}

std::filesystem::path expand_home(const std::filesystem::path& path) {
  const std::string text = path.string();
  if (text == "~") return home();
  // Skips the slash too, for the same reason. "~name/x" is returned unchanged.
  if (text.rfind("~/", 0) == 0) return home() / text.substr(2);
  return path;
}

}  // namespace kelpo
