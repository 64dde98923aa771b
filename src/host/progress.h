// The furthest stage a player has reached, kept between runs for each stage
// file (by the digest of its bytes), and the choice of where a game starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

// $XDG_STATE_HOME/kelpo, else ~/.local/state/kelpo; empty with no home at all.
std::filesystem::path progress_dir();
// The file that keeps the progress made with one stage file.
std::filesystem::path progress_path(const std::filesystem::path& dir, const std::string& stages_digest);

// The furthest stage in a progress file's text; nothing when the text is
// not one that kelpo wrote (empty, garbage, a number past any stage).
std::optional<int> parse_progress(std::string_view text);
std::string progress_text(int furthest, std::string_view stage_file);

// What a progress file gives a window at its start.
struct KeptProgress {
  int furthest = 1;
  bool damaged = false;  // there, but not a progress file: to be rewritten whole
  bool writable = true;  // false for a FIFO, a device or a folder in its place
  std::string note;      // why it starts from stage 1, when that is not simply a first run
};

// 1 when there is no file for that digest, or a bad one (see read_kept_progress).
int read_progress(const std::filesystem::path& dir, const std::string& stages_digest);
KeptProgress read_kept_progress(const std::filesystem::path& dir, const std::string& stages_digest);

// read_kept_progress, and a damaged file rewritten whole at once (with the
// mode new files get, so that an unreadable one does not stay so).
KeptProgress start_progress(const std::filesystem::path& dir, const std::string& stages_digest,
                            std::string_view stage_file, std::string* failure = nullptr);

// Merged with the file as it is now, under a lock on its folder: the
// higher of the two is kept, so two windows never lower it. Whole or not
// at all; false (nothing changed) when it cannot be written, failure then
// saying "cannot write PATH: REASON".
bool write_progress(const std::filesystem::path& dir, const std::string& stages_digest, int furthest,
                    std::string_view stage_file, std::string* failure = nullptr);

// Where F2 moves the start of the next game, among the stages reached
// (1 to furthest): from 1 to the furthest, then one stage back each time,
// and from 2 round to 1.
int next_start_stage(int current, int furthest);

// A stage's name (the stage file's code page 437) for the host: in plain
// ASCII (accents dropped, anything else '?') and in UTF-8.
std::string ascii_text(std::string_view cp437);
std::string utf8_text(std::string_view cp437);

}  // namespace kelpo
