// Progress files: one short text file per stage file, written whole.
#include "host/progress.h"

#include "host/atomic_file.h"
#include "platform/decimal.h"
#include "platform/errors.h"
#include "stage/stage.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace kelpo {

namespace {

constexpr std::string_view furthest_key = "furthest = ";

std::filesystem::path state_home() {
  const char* value = std::getenv("XDG_STATE_HOME");
  if (value != nullptr && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr && *home != '\0' ? home : ".") / ".local" / "state";
}

// Written whole or not at all (a reader sees the old file or the new one).
bool write_whole(const std::filesystem::path& path, const std::string& text, std::string* failure) {
  try {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    write_file_whole(path, text);
    return true;
  } catch (const OutputError& error) {
    if (failure != nullptr) *failure = error.what();
    return false;
  }
}

// Code page 437 from 128 on: the accented letters, then the rest unnamed.
constexpr std::string_view cp437_ascii = "CueaaaaceeeiiiAAEaAooouuyOUc$Y?faiounN";
constexpr const char* cp437_unicode[] = {"Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î",
                                         "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö",
                                         "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ"};

}  // namespace

std::string ascii_text(std::string_view cp437) {
  std::string text;
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= ' ' && code < 127) {
      text += c;
    } else if (code >= 128 && code - 128U < cp437_ascii.size()) {
      text += cp437_ascii[code - 128U];
    } else {
      text += '?';
    }
  }
  return text;
}

std::string utf8_text(std::string_view cp437) {
  std::string text;
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= ' ' && code < 127) {
      text += c;
    } else if (code >= 128 && code - 128U < std::size(cp437_unicode)) {
      text += cp437_unicode[code - 128U];
    } else {
      text += "\xEF\xBF\xBD";  // the replacement character
    }
  }
  return text;
}

std::filesystem::path progress_dir() { return state_home() / "kelpo"; }

std::filesystem::path progress_path(const std::filesystem::path& dir, const std::string& stages_digest) {
  return dir / ("progress-" + stages_digest + ".txt");
}

int parse_progress(std::string_view text) {
  int furthest = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.rfind(furthest_key, 0) != 0) continue;
    const std::string_view number = line.substr(furthest_key.size());
    const auto value = parse_whole<int>(number);
    if (!value || *value < 1 || *value > highest_stage) return 1;
    furthest = *value;
  }
  return furthest;
}

std::string progress_text(int furthest, std::string_view stage_file) {
  return "# kelpo: the furthest stage reached with the stage file " + std::string(stage_file) + "\n" +
         std::string(furthest_key) + std::to_string(furthest) + "\n";
}

int read_progress(const std::filesystem::path& dir, const std::string& stages_digest) {
  std::ifstream in(progress_path(dir, stages_digest), std::ios::binary);
  if (!in) return 1;
  std::ostringstream text;
  text << in.rdbuf();
  // A progress file is a few dozen bytes: anything much larger is not one.
  if (text.str().size() > 4096) return 1;
  return parse_progress(text.str());
}

bool write_progress(const std::filesystem::path& dir, const std::string& stages_digest, int furthest,
                    std::string_view stage_file, std::string* failure) {
  return write_whole(progress_path(dir, stages_digest), progress_text(furthest, stage_file), failure);
}

int next_start_stage(int current, int furthest) {
  if (furthest <= 1) return 1;
  if (current <= 1 || current > furthest) return furthest;
  return current - 1;
}

std::string start_note(int stage, std::string_view name) {
  std::string text = "F2: start at stage " + std::to_string(stage);
  if (!name.empty()) text += ", " + std::string(name);
  return text;
}

}  // namespace kelpo
