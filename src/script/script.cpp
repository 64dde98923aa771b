// The script's lines: "WHEN WHAT" and # comments, read word by word in place.
#include "script/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/decimal.h"
#include "platform/platform.h"
#include "platform/read_file.h"
#include "platform/safe_text.h"

namespace kelpo {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The blanks between words, as the C locale has them.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Whether every character of text is one of these: a loop, where the
// library's find_first_not_of looks each character up in the set.
template <typename Test>
bool all_are(std::string_view text, Test test) {
  return std::all_of(text.begin(), text.end(), test);
}
bool digit(char c) { return c >= '0' && c <= '9'; }
// A line of spaces, tabs and CRs holds no word.
bool empty_line(std::string_view line) {
  return all_are(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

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
    const bool digits_only = word.size() > 1 && all_are(word.substr(1), digit);
    if (!digits_only) return bad();
    if (error == std::errc::result_out_of_range || n > max_script_read || n == 0) {
      return "read " + in_quotes(word) + " out of range (@1 to @" + std::to_string(max_script_read) + ")";
    }
    event.at_read = true;
    event.read = n;
    return {};
  }
  // Digits and points only: no sign, no exponent.
  if (word.empty() || !all_are(word, [](char c) { return digit(c) || c == '.'; })) return bad();
  const std::optional<double> read = parse_decimal(word);
  if (!read) return bad();
  const double ticks = *read;
  if (!std::isfinite(ticks) || ticks > max_script_ticks) {
    return "time " + in_quotes(word) + " out of range (0 to " + std::to_string(static_cast<std::uint64_t>(max_script_ticks)) +
           " ticks)";
  }
  event.tick = ticks;
  return {};
}

// A shot names a file inside the shots directory, nothing else.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}


// One line's event, or none for a blank or comment line. Throws ScriptError.
std::optional<ScriptEvent> parse_line(std::string_view line, int number, const std::string& name) {
  // A NUL is no part of any command: the page and the headless run stop at it alike.
  if (line.find('\0') != std::string_view::npos) {
    throw ScriptError(shortened(name) + ":" + std::to_string(number) + ": a NUL byte (\\x00) in the line");
  }
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  // A line of spaces, tabs and CRs is blank; any other character is a word.
  if (empty_line(line)) return std::nullopt;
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

namespace {

// How many lines hold a command (a word before any '#'): the room the events
// take, found before any is made, so that they are made in place once and a
// script of comments and blank lines costs no room.
std::size_t command_lines(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    const auto first = std::find_if(line.begin(), line.end(), [](char c) { return c != ' ' && c != '\t' && c != '\r'; });
    if (first != line.end() && *first != '#') ++count;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return count;
}

}  // namespace

std::vector<std::string_view> leading_comments(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] != '#') break;
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::vector<ScriptEvent> parse_script(std::string_view text, const std::string& name) {
  std::vector<ScriptEvent> events;
  events.reserve(command_lines(text));
  // Editors that save UTF-8 may start the file with a byte-order mark.
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (auto event = parse_line(text.substr(0, end), number, name)) events.push_back(std::move(*event));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return events;
}

std::vector<ScriptEvent> parse_script(std::istream& in, const std::string& name) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return parse_script(std::string_view(text), name);
}

std::string load_script_text(const std::filesystem::path& file) {
  static_assert(script_limit.bytes == max_script_bytes);
  try {
    return read_file_text(file, script_limit);
  } catch (const ReadError& error) {
    const bool cannot = error.refusal == ReadRefusal::Missing || error.refusal == ReadRefusal::Failed;
    throw ScriptError((cannot ? "cannot read script " : "script ") + std::string(error.what()));
  }
}

std::vector<ScriptEvent> load_script_file(const std::filesystem::path& file) {
  return parse_script(std::string_view(load_script_text(file)), file.string());
}

ScriptQueue::ScriptQueue(const std::vector<ScriptEvent>& script) : script_(&script) {
  for (std::size_t i = 0; i < script.size(); ++i) (script[i].at_read ? at_read_ : timed_).push_back(i);
  std::stable_sort(timed_.begin(), timed_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].tick < script[b].tick; });
  timed_ns_.reserve(timed_.size());
  for (const std::size_t i : timed_) timed_ns_.push_back(tick_time_ns(script[i].tick));
  std::stable_sort(at_read_.begin(), at_read_.end(),
                   [&script](std::size_t a, std::size_t b) { return script[a].read < script[b].read; });
}

bool apply_script_event(Platform& pc, const ScriptEvent& event) { return play_script_event(pc, event); }

}  // namespace kelpo
