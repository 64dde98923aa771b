// The furthest stage a player has reached, kept between runs for each stage
// file (by the digest of its bytes), and the choice of where a game starts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

// $XDG_STATE_HOME/kelpo, else ~/.local/state/kelpo.
std::filesystem::path progress_dir();
// The file that keeps the progress made with one stage file.
std::filesystem::path progress_path(const std::filesystem::path& dir, const std::string& stages_digest);

// The furthest stage in a progress file's text; 1 (the start) when it says none or cannot be read.
int parse_progress(std::string_view text);
std::string progress_text(int furthest, std::string_view stage_file);

// 1 when there is no file for that digest, or a bad one.
int read_progress(const std::filesystem::path& dir, const std::string& stages_digest);
// Whole or not at all; false (nothing changed) when it cannot be written,
// failure then saying "cannot write PATH: REASON".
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
