// The headless run's script: "WHEN WHAT" lines, # comments.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "backends/headless/backend_headless.h"
#include "platform/platform.h"
#include "platform/safe_text.h"

namespace kelpo {

namespace {

// Turns script text into ScriptEvents and hands them out in playing order. load_script_file reads
// the text through load_script_text, and parse_script makes one event of each line that holds a
// command or throws a ScriptError naming the line. ScriptQueue then keeps two sorted lists of
// indices into those events, timed ones and ones tied to a keyboard read, each with its own
// cursor. It points into the caller's vector, which must outlive it and stay unchanged.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// "" when the time is good, else why not.
std::string parse_when(const std::string& word, ScriptEvent& event) {
  const std::string bad = "bad time " + in_quotes(word) + " (ticks such as 36.4, or @N)";
  if (!word.empty() && word[0] == '@') {
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(word.data() + 1, word.data() + word.size(), n);
    // from_chars stops quietly at the first non-digit, so "@5x" would pass as 5 without this test.
    // It comes before the range test, so "@" alone is a bad time and not an out-of-range read.
    const bool digits_only = word.size() > 1 && word.find_first_not_of("0123456789", 1) == std::string::npos;
    if (!digits_only) return bad;
    if (error == std::errc::result_out_of_range || n > max_script_read || n == 0) {
      return "read " + in_quotes(word) + " out of range (@1 to @" + std::to_string(max_script_read) + ")";
    }
    event.at_read = true;
    event.read = n;
    return {};
  }
  // strtod would also take signs, exponents, hex, "inf" and "nan"; the character test keeps them
  // out.
  if (word.empty() || word.find_first_not_of("0123456789.") != std::string::npos) return bad;
  // Digits and points only, so the C library reads it the same everywhere.
  char* end = nullptr;
  const double ticks = std::strtod(word.c_str(), &end);
  // Catches what the character test lets through: "1.2.3" stops at the second point, and "."
  // converts nothing.
  if (end != word.c_str() + word.size()) return bad;
  // A long enough run of digits overflows to infinity.
  if (!std::isfinite(ticks) || ticks > max_script_ticks) {
    return "time " + in_quotes(word) + " out of range (0 to " + std::to_string(static_cast<std::uint64_t>(max_script_ticks)) +
           " ticks)";
  }
  event.tick = ticks;
  return {};
}

// A shot names a file inside the shots directory, nothing else.
bool plain_file_name(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

std::string system_message(int error) { return std::generic_category().message(error); }

}  // namespace

std::vector<ScriptEvent> parse_script(std::istream& in, const std::string& name) {
  std::vector<ScriptEvent> events;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Editors that save UTF-8 may start the file with a byte-order mark.
    if (number == 1 && line.rfind(byte_order_mark, 0) == 0) line.erase(0, byte_order_mark.size());
    // A NUL is no part of any command: the page and this reader stop at it alike.
    if (line.find('\0') != std::string::npos) {
      throw ScriptError(shortened(name) + ":" + std::to_string(number) + ": a NUL byte (\\x00) in the line");
    }
    // The comment goes before the trim, so a line holding only a comment ends up empty and is
    // skipped, though it still counts in the line number. A shot name can therefore hold no '#'.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    // Does not return: the code after a failed check, such as *key below, relies on the throw.
    auto fail = [&](const std::string& why) { throw ScriptError(shortened(name) + ":" + std::to_string(number) + ": " + why); };
    std::istringstream words(line);
    std::string when;
    std::string what;
    std::string argument;
    std::string extra;
    // Words the line lacks stay empty, and the checks below report them. A fourth word is enough
    // to refuse the line, so nothing past it is read.
    words >> when >> what >> argument >> extra;
    ScriptEvent event;
    event.line = number;
    if (const std::string why = parse_when(when, event); !why.empty()) fail(why);
    if (!extra.empty()) fail("unexpected " + in_quotes(extra));
    if (what == "key" || what == "down" || what == "up") {
      const auto key = key_from_name(argument);
      if (!key) fail("unknown key " + in_quotes(argument));
      event.key = *key;
      event.kind = what == "key" ? ScriptEvent::Kind::Key
                                 : what == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Up;
    } else if (what == "shot") {
      if (!plain_file_name(argument)) fail("shot needs a file name without a directory");
      if (argument.size() > max_shot_name) fail("shot name longer than " + std::to_string(max_shot_name) + " bytes");
      event.kind = ScriptEvent::Kind::Shot;
      event.file = argument;
    } else if (what == "quit") {
      if (!argument.empty()) fail("unexpected " + in_quotes(argument));
      event.kind = ScriptEvent::Kind::Quit;
    } else {
      fail(what.empty() ? "missing command" : "unknown command " + in_quotes(what));
    }
    // Events stay in file order here; ScriptQueue does the sorting.
    events.push_back(event);
  }
  return events;
}

std::string load_script_text(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::error_code ec;
  // Linux lets a directory be opened for reading and fails only at the first read, so it is
  // refused by name beforehand.
  if (std::filesystem::is_directory(file, ec)) throw ScriptError("script " + in_quotes(name) + " is a directory");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // Saved at once, since building the message may change errno.
    const int error = errno;
    throw ScriptError("cannot read script " + in_quotes(name) + ": " + system_message(error));
  }
  // Read in pieces, no further than one byte past what a script may hold,
  // so that /dev/zero is refused too and a short script costs only its size.
  std::string text;
  std::array<char, 1 << 16> piece{};
  // A text of exactly max_script_bytes still gets one more read, which tells a file that ends
  // there from a longer one.
  while (text.size() <= max_script_bytes) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // The last piece is usually short and sets the stream's fail bit, so its bytes are appended
    // before the stream is tested.
    text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) throw ScriptError("cannot read script " + in_quotes(name));
  if (text.size() > max_script_bytes) {
    throw ScriptError("script " + in_quotes(name) + " is larger than " + std::to_string(max_script_bytes >> 20) + " MB");
  }
  return text;
}

std::vector<ScriptEvent> load_script_file(const std::filesystem::path& file) {
  std::istringstream lines(load_script_text(file));
  return parse_script(lines, file.string());
}

void check_shots(const std::vector<ScriptEvent>& script, const std::filesystem::path& dir,
                 const std::string& script_name) {
  // With an error_code these calls report failure as false instead of throwing, so a path that
  // cannot be examined counts as missing.
  std::error_code ec;
  const std::string where = "--shots " + in_quotes(dir.string());
  if (!std::filesystem::exists(dir, ec)) throw ScriptError(where + ": no such directory");
  if (!std::filesystem::is_directory(dir, ec)) throw ScriptError(where + " is not a directory");
  bool any_shot = false;
  for (const ScriptEvent& event : script) {
    if (event.kind != ScriptEvent::Kind::Shot) continue;
    any_shot = true;
    if (std::filesystem::is_directory(dir / event.file, ec)) {
      throw ScriptError(shortened(script_name) + ":" + std::to_string(event.line) + ": shot " + in_quotes(event.file) +
                        " is a directory in " + where);
    }
  }
  // Creating a file in a directory takes both write and search permission. A script without shots
  // needs neither, though the directory must still exist.
  if (any_shot && ::access(dir.c_str(), W_OK | X_OK) != 0) {
    throw ScriptError(where + " cannot be written: " + system_message(errno));
  }
}

ScriptQueue::ScriptQueue(const std::vector<ScriptEvent>& script) : script_(&script) {
  for (std::size_t i = 0; i < script.size(); ++i) (script[i].at_read ? at_read_ : timed_).push_back(i);
  // Stable, so lines with the same tick play in file order: "5 down a" followed by "5 up a" stays
  // a press and then a release.
  std::stable_sort(timed_.begin(), timed_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].tick < script[b].tick; });
  std::stable_sort(at_read_.begin(), at_read_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].read < script[b].read; });
}

std::optional<std::int64_t> ScriptQueue::next_timed_ns() const {
  if (timed_done()) return std::nullopt;
  return tick_time_ns((*script_)[timed_[next_timed_]].tick);
}

// Gives one due event a call and moves the cursor past it; callers loop until nullptr. The
// timed_done test must come first, as next_timed_ns is empty once the list is used up.
const ScriptEvent* ScriptQueue::take_timed(std::int64_t now_ns) {
  if (timed_done() || *next_timed_ns() > now_ns) return nullptr;
  return &(*script_)[timed_[next_timed_++]];
}

const ScriptEvent* ScriptQueue::next_at_read() const {
  return next_at_read_ < at_read_.size() ? &(*script_)[at_read_[next_at_read_]] : nullptr;
}

// Drops events for reads already past, then gives those for read n one at a time. With reads 3, 5,
// 5 left and n = 5, the 3 is skipped, two calls return the 5s and the third returns nullptr.
const ScriptEvent* ScriptQueue::take_at_read(std::uint64_t n) {
  while (next_at_read() != nullptr && next_at_read()->read < n) ++next_at_read_;
  if (next_at_read() == nullptr || next_at_read()->read != n) return nullptr;
  return &(*script_)[at_read_[next_at_read_++]];
}

}  // namespace kelpo
