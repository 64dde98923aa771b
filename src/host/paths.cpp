// The XDG folders for the settings file and the screenshots.
#include "host/paths.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace kelpo {

namespace {

// Finds kelpo's folders by trying sources in turn: an XDG variable, then a file or a default below
// the home folder. An empty path means "not known" throughout, so each step tests for it before it
// appends a name or moves on to the next source. An XDG variable counts only when it is an
// absolute path; unset, empty and relative values are alike. Nothing is cached: each call looks
// again.
std::filesystem::path from_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

// Where nothing else is known, a path that leads nowhere in the current folder.
std::filesystem::path home() { return home_dir().value_or(std::filesystem::path()); }

std::filesystem::path config_home() {
  const auto dir = from_env("XDG_CONFIG_HOME");
  if (!dir.empty()) return dir;
  const auto home = home_dir();
  return home ? *home / ".config" : std::filesystem::path();
}

// XDG_PICTURES_DIR="$HOME/Pictures" as xdg-user-dirs writes it.
std::filesystem::path pictures_from_user_dirs() {
  if (config_home().empty()) return {};
  std::ifstream in(config_home() / "user-dirs.dirs");
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The size test asks for one character beyond the key. Without it a line that is just the
    // 18-character key would pass, its opening quote taken for the closing one, and the length
    // below would wrap round.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Pictures" leaves "/Pictures" after substr(5). relative_path() drops that slash, since
    // joining an absolute path would throw the home folder away.
    if (value.rfind("$HOME", 0) == 0) return home() / std::filesystem::path(value.substr(5)).relative_path();
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  const char* value = std::getenv("HOME");
  if (value != nullptr && *value != '\0') return std::filesystem::path(value);
  // A session started without HOME (a service, env -i): the user database knows it.
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, and found is then null. The entry's
  // strings lie in buffer, so the path is built before buffer goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

std::filesystem::path settings_path() {
  const auto dir = config_home();
  return dir.empty() ? dir : dir / "kelpo" / "kelpo.cfg";
}

std::filesystem::path default_screenshot_dir() {
  auto pictures = from_env("XDG_PICTURES_DIR");
  if (pictures.empty()) pictures = pictures_from_user_dirs();
  if (pictures.empty() && home_dir()) pictures = *home_dir() / "Pictures";
  return pictures.empty() ? pictures : pictures / "kelpo";
}

std::filesystem::path expand_home(const std::filesystem::path& path) {
  const std::string text = path.string();
  if (!home_dir()) return path;
  if (text == "~") return home();
  // Only "~" alone or before a slash is expanded; "~name/x" comes back unchanged.
  if (text.rfind("~/", 0) == 0) return home() / text.substr(2);
  return path;
}

}  // namespace kelpo
