// Reading and writing the settings file.
#include "host/settings_file.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kelpo {

namespace {

bool write_text(const std::filesystem::path& path, const std::string& text) {
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return !out.fail();
}

}  // namespace

SettingsFile load_settings(const std::filesystem::path& path, bool create, std::ostream& warn) {
  SettingsFile file{path, {}, default_settings()};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code error;
    if (!create || std::filesystem::exists(path, error)) throw std::runtime_error("cannot read settings '" + path.string() + "'");
    file.text = default_settings_text();
    if (!write_text(path, file.text)) warn << "kelpo: cannot write settings '" << path.string() << "'\n";
    return file;
  }
  std::ostringstream text;
  text << in.rdbuf();
  file.text = text.str();
  ReadSettings read = parse_settings(file.text);
  for (const SettingsProblem& problem : read.problems) {
    warn << "kelpo: " << path.string() << ':' << problem.line << ": " << problem.text << "; line ignored\n";
  }
  file.settings = std::move(read.settings);
  return file;
}

void remember_window(SettingsFile& file, bool fullscreen, std::optional<WindowSize> size, std::ostream& warn) {
  std::string text = with_setting(file.text, "fullscreen", fullscreen ? "yes" : "no");
  if (size) text = with_setting(text, "window_size", std::to_string(size->width) + "x" + std::to_string(size->height));
  if (text == file.text) return;
  if (!write_text(file.path, text)) {
    warn << "kelpo: cannot write settings '" << file.path.string() << "'\n";
    return;
  }
  file.text = std::move(text);
}

}  // namespace kelpo
