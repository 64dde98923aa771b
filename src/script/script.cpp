// The script's lines: "WHEN WHAT" and # comments, read word by word in place.
#include "script/script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>
#include <system_error>

#include "platform/backend.h"
#include "platform/decimal.h"
#include "platform/platform.h"
#include "platform/safe_text.h"

namespace kelpo {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The blanks between words, as the C locale has them.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// The next word of rest, taken off its front; empty when none is left.
std::string_view next_word(std::string_view& rest) {
  std::size_t first = 0;
  while (first < rest.size() && blank(rest[first])) ++first;
  std::size_t last = first;
  while (last < rest.size() && !blank(rest[last])) ++last;
  const std::string_view word = rest.substr(first, last - first);
  rest.remove_prefix(last);
  return word;
}

// "" when the time is good, else why not.
std::string parse_when(std::string_view word, ScriptEvent& event) {
  auto bad = [word] { return "bad time " + in_quotes(word) + " (ticks such as 36.4, or @N)"; };
  if (!word.empty() && word[0] == '@') {
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(word.data() + 1, word.data() + word.size(), n);
    const bool digits_only = word.size() > 1 && word.find_first_not_of("0123456789", 1) == std::string_view::npos;
    if (!digits_only) return bad();
    if (error == std::errc::result_out_of_range || n > max_script_read || n == 0) {
      return "read " + in_quotes(word) + " out of range (@1 to @" + std::to_string(max_script_read) + ")";
    }
    event.at_read = true;
    event.read = n;
    return {};
  }
  if (word.empty() || word.find_first_not_of("0123456789.") != std::string_view::npos) return bad();
  // Digits and points only: no sign, no exponent.
  const std::string digits(word);
  const std::optional<double> read = parse_decimal(digits);
  if (!read) return bad();
  const double ticks = *read;
  if (!std::isfinite(ticks) || ticks > max_script_ticks) {
    return "time " + in_quotes(digits) + " out of range (0 to " + std::to_string(static_cast<std::uint64_t>(max_script_ticks)) +
           " ticks)";
  }
  event.tick = ticks;
  return {};
}

// A shot names a file inside the shots directory, nothing else.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}

std::string system_message(int error) { return std::generic_category().message(error); }

// One line's event, or none for a blank or comment line. Throws ScriptError.
std::optional<ScriptEvent> parse_line(std::string_view line, int number, const std::string& name) {
  // A NUL is no part of any command: the page and the headless run stop at it alike.
  if (line.find('\0') != std::string_view::npos) {
    throw ScriptError(shortened(name) + ":" + std::to_string(number) + ": a NUL byte (\\x00) in the line");
  }
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  // A line of spaces, tabs and CRs is blank; any other character is a word.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
  std::string_view rest = line;
  const std::string_view when = next_word(rest);
  const std::string_view what = next_word(rest);
  const std::string_view argument = next_word(rest);
  const std::string_view extra = next_word(rest);
  auto fail = [&](const std::string& why) { throw ScriptError(shortened(name) + ":" + std::to_string(number) + ": " + why); };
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
  return event;
}

}  // namespace

std::vector<ScriptEvent> parse_script(std::string_view text, const std::string& name) {
  std::vector<ScriptEvent> events;
  events.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  // Editors that save UTF-8 may start the file with a byte-order mark.
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (auto event = parse_line(text.substr(0, end), number, name)) events.push_back(std::move(*event));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  events.shrink_to_fit();
  return events;
}

std::vector<ScriptEvent> parse_script(std::istream& in, const std::string& name) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return parse_script(std::string_view(text), name);
}

std::string load_script_text(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw ScriptError("script " + in_quotes(name) + " is a directory");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int error = errno;
    throw ScriptError("cannot read script " + in_quotes(name) + ": " + system_message(error));
  }
  // Read in pieces, no further than one byte past what a script may hold,
  // so that /dev/zero is refused too and a short script costs only its size.
  std::string text;
  std::array<char, 1 << 16> piece{};
  while (text.size() <= max_script_bytes) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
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
  return parse_script(std::string_view(load_script_text(file)), file.string());
}

ScriptQueue::ScriptQueue(const std::vector<ScriptEvent>& script) : script_(&script) {
  for (std::size_t i = 0; i < script.size(); ++i) (script[i].at_read ? at_read_ : timed_).push_back(i);
  std::stable_sort(timed_.begin(), timed_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].tick < script[b].tick; });
  std::stable_sort(at_read_.begin(), at_read_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].read < script[b].read; });
}

std::optional<std::int64_t> ScriptQueue::next_timed_ns() const {
  if (timed_done()) return std::nullopt;
  return tick_time_ns((*script_)[timed_[next_timed_]].tick);
}

const ScriptEvent* ScriptQueue::take_timed(std::int64_t now_ns) {
  if (timed_done() || *next_timed_ns() > now_ns) return nullptr;
  return &(*script_)[timed_[next_timed_++]];
}

const ScriptEvent* ScriptQueue::next_at_read() const {
  return next_at_read_ < at_read_.size() ? &(*script_)[at_read_[next_at_read_]] : nullptr;
}

const ScriptEvent* ScriptQueue::take_at_read(std::uint64_t n) {
  while (next_at_read() != nullptr && next_at_read()->read < n) ++next_at_read_;
  if (next_at_read() == nullptr || next_at_read()->read != n) return nullptr;
  return &(*script_)[at_read_[next_at_read_++]];
}

bool apply_script_event(Platform& pc, const ScriptEvent& event) { return play_script_event(pc, event); }

}  // namespace kelpo
