// Progress files: one short text file per stage file, written whole.
#include "host/progress.h"

#include "host/atomic_file.h"
#include "host/paths.h"
#include "platform/decimal.h"
#include "platform/errors.h"
#include "platform/read_file.h"
#include "platform/safe_text.h"
#include "stage/stage.h"

#include <algorithm>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace kelpo {

namespace {

// Keeps one number per stage file, the furthest stage reached, in a small text file named after
// that stage file's digest. Reading never fails outright on a ReadError or on bad text: it falls
// back to stage 1, with flags and a note saying why. Writing takes a lock on the folder, reads the
// file again and writes only when that raises the number or the file was not usable. The same key
// text is used to write the line and to find it again.
constexpr std::string_view furthest_key = "furthest = ";

std::filesystem::path state_home() {
  const char* value = std::getenv("XDG_STATE_HOME");
  if (value != nullptr && *value == '/') return value;
  const auto home = home_dir();
  return home ? *home / ".local" / "state" : std::filesystem::path();
}

// Written whole or not at all (a reader sees the old file or the new one).
bool write_whole(const std::filesystem::path& path, const std::string& text, WriteMode mode, std::string* failure) {
  // Only OutputError is turned into false and a message; any other exception goes on to the
  // caller. The folder comes first, as the file is written into it.
  try {
    make_folder(path.parent_path());
    write_file_whole(path, text, mode);
    return true;
  } catch (const OutputError& error) {
    if (failure != nullptr) *failure = error.what();
    return false;
  }
}

// Code page 437 from 128 on: the accented letters, then the rest unnamed.
constexpr std::string_view cp437_ascii = "CueaaaaceeeiiiAAEaAooouuyOUc$Y?faiounN";
// Must stay in step with cp437_ascii: both hold 38 entries, for codes 128 to 165, and are indexed
// by code - 128. Code 130 is entry 2, "é" here and 'e' there.
constexpr const char* cp437_unicode[] = {"Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î",
                                         "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö",
                                         "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ"};

}  // namespace

std::string ascii_text(std::string_view cp437) {
  std::string text;
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    // Control characters and 127 fail this test and the next one, so they end as '?', as do the
    // codes from 166 on.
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

std::filesystem::path progress_dir() {
  const std::filesystem::path home = state_home();
  return home.empty() ? home : home / "kelpo";
}

std::filesystem::path progress_path(const std::filesystem::path& dir, const std::string& stages_digest) {
  return dir / ("progress-" + stages_digest + ".txt");
}

std::optional<int> parse_progress(std::string_view text) {
  // Stays empty when no line starts with the key, which the callers take for a damaged file. With
  // several such lines the last one counts.
  std::optional<int> furthest;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // A last line without a newline ends the loop by moving to the end of the text.
    at = end == std::string_view::npos ? text.size() : end + 1;
    // Lets a file saved with CRLF line ends parse too: the '\r' would otherwise be part of the
    // number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.rfind(furthest_key, 0) != 0) continue;
    const std::string_view number = line.substr(furthest_key.size());
    const auto value = parse_whole<int>(number);
    // One bad number spoils the whole text, even after a good line: "furthest = 0" gives nothing
    // rather than a guess.
    if (!value || *value < 1 || *value > highest_stage) return std::nullopt;
    furthest = *value;
  }
  return furthest;
}

std::string progress_text(int furthest, std::string_view stage_file) {
  return "# kelpo: the furthest stage reached with the stage file " + std::string(stage_file) + "\n" +
         std::string(furthest_key) + std::to_string(furthest) + "\n";
}

KeptProgress read_kept_progress(const std::filesystem::path& dir, const std::string& stages_digest) {
  KeptProgress kept;
  const std::filesystem::path path = progress_path(dir, stages_digest);
  // furthest is still 1 whenever this is called, so the caller gets stage 1 together with the flag
  // and the note.
  const auto damaged = [&] {
    kept.damaged = true;
    kept.note = "progress file " + in_quotes(path.string()) + " is damaged: starting from stage 1";
    return kept;
  };
  std::string text;
  try {
    text = read_file_text(path, progress_limit);
  } catch (const ReadError& error) {
    if (error.refusal == ReadRefusal::Missing) return kept;  // a first run
    // damaged stays false here, which keeps start_progress from rewriting whatever stands in the
    // file's place.
    if (error.refusal == ReadRefusal::NotAFile) {
      kept.writable = false;
      kept.note = "progress file " + std::string(error.what()) + ": starting from stage 1, progress not kept";
      return kept;
    }
    return damaged();  // too large, unreadable
  }
  const std::optional<int> furthest = parse_progress(text);
  if (!furthest) return damaged();
  kept.furthest = *furthest;
  return kept;
}

int read_progress(const std::filesystem::path& dir, const std::string& stages_digest) {
  return read_kept_progress(dir, stages_digest).furthest;
}

KeptProgress start_progress(const std::filesystem::path& dir, const std::string& stages_digest,
                            std::string_view stage_file, std::string* failure) {
  KeptProgress kept = read_kept_progress(dir, stages_digest);
  // The result still says damaged, with its note, after a successful rewrite, so the caller can
  // tell the player. Only a failed rewrite clears writable.
  if (kept.damaged &&
      !write_whole(progress_path(dir, stages_digest), progress_text(1, stage_file), WriteMode::Fresh, failure)) {
    kept.writable = false;
  }
  return kept;
}

bool write_progress(const std::filesystem::path& dir, const std::string& stages_digest, int furthest,
                    std::string_view stage_file, std::string* failure) {
  const std::filesystem::path path = progress_path(dir, stages_digest);
  try {
    // The folder has to exist before the lock below can be taken on it.
    make_folder(dir);
  } catch (const OutputError& error) {
    if (failure != nullptr) *failure = error.what();
    return false;
  }
  // Another window of the same player may have gone further meanwhile.
  const FolderLock lock(dir);
  // Read only once the lock is held; a number read earlier could be out of date by the time of the
  // write. If the file says 8 and 5 is asked for, nothing is written and the answer is still true.
  const KeptProgress now = read_kept_progress(dir, stages_digest);
  if (!now.damaged && now.writable && now.furthest >= furthest) return true;
  // A damaged file reads as 1, so the maximum then only keeps a number below 1 from being written.
  return write_whole(path, progress_text(std::max(furthest, now.furthest), stage_file),
                     now.damaged ? WriteMode::Fresh : WriteMode::Kept, failure);
}

int next_start_stage(int current, int furthest) {
  if (furthest <= 1) return 1;
  // With furthest 5 the calls go 1, 5, 4, 3, 2, 1. A current beyond furthest also lands on
  // furthest.
  if (current <= 1 || current > furthest) return furthest;
  return current - 1;
}

}  // namespace kelpo
