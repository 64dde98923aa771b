// The settings file, read and written as text.
#include "host/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/decimal.h"
#include "platform/words.h"

namespace kelpo {

namespace {

// Reads the settings text into a Settings value and edits that text without disturbing the rest of
// it. parse_settings starts from the defaults, cuts the text into lines, and has split_line take
// each one apart and apply check and store it; a problem is kept with its line number and the
// reading goes on. with_setting uses the same split_line, so it finds a setting by the rules it is
// read by. The last functions serve the running program: key lookup and the repeat times in
// nanoseconds.
constexpr std::string_view named_host_keys[] = {
    "up",     "down",     "left",   "right",    "enter",      "kp_enter", "esc",      "space",    "tab",
    "backspace", "insert", "delete", "home",    "end",        "pageup",   "pagedown", "kp_0",     "kp_1",
    "kp_2",   "kp_3",     "kp_4",   "kp_5",     "kp_6",       "kp_7",     "kp_8",     "kp_9",     "kp_period",
    "kp_plus", "kp_minus", "kp_multiply", "kp_divide", "f1",   "f2",       "f3",       "f4",       "f5",
    "f6",     "f7",       "f8",     "f9",       "f10"};

// The names SDL's game controller database gives the buttons.
constexpr std::string_view pad_button_names[] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright"};

std::string_view trim(std::string_view text) {
  // '\r' counts as a blank, so files with CRLF line ends read the same as others.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The setting's name and value on a line, or nothing for a blank or comment line.
struct Line {
  std::string name;  // words joined by one blank: "key w"
  std::string value;
};

// Nothing with an empty problem means a blank or comment line; problem is set when the line is
// wrong. Callers that care must look at problem first, as a line can come back along with one.
std::optional<Line> split_line(std::string_view raw, std::string& problem) {
  std::string_view text = raw;
  // The comment is cut off before the '=' is looked for, so "# a = b" is no setting. It also means
  // that no value can contain a '#'.
  if (const auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
  text = trim(text);
  if (text.empty()) return std::nullopt;
  // The first '=' divides the line, so a value may itself be one: "key w = =" has the value "=".
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    problem = "expected NAME = VALUE";
    return std::nullopt;
  }
  Line line;
  // Joining the words by one blank lets "key    w" match the same name as "key w".
  for (const std::string_view word : split_words(text.substr(0, equals))) {
    line.name += (line.name.empty() ? "" : " ") + std::string(word);
  }
  line.value = std::string(trim(text.substr(equals + 1)));
  if (line.name.empty()) problem = "a value without a name";
  return line;
}

std::optional<double> real(std::string_view text) {
  // Plain digits and at most one point: no sign, no exponent.
  if (text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  return parse_decimal(text);
}

std::string plain(double value) {
  std::ostringstream out;
  // A stream's default format gives six significant digits and no trailing zeros: 10.0 prints as
  // "10", 10.9 as "10.9". A larger whole number such as 1000000 would come out with an exponent.
  out << value;
  return out.str();
}

// "A to B", as the messages and the comments give a range.
template <typename Number>
std::string range_text(Number low, Number high) {
  return plain(low) + " to " + plain(high);
}

// One of two words, as the two-way settings are written; nothing for any other.
std::optional<bool> either(std::string_view value, std::string_view when_false, std::string_view when_true) {
  if (value == when_true) return true;
  if (value == when_false) return false;
  return std::nullopt;
}

// Applies one setting; an error text when the line cannot be taken.
std::string apply(Settings& settings, const Line& line) {
  // Each branch checks the whole value before it stores anything, so a refused line leaves the
  // setting as the defaults or an earlier line made it. An empty text returned means the line was
  // taken.
  const std::string& name = line.name;
  const std::string& value = line.value;
  if (name == "fullscreen") {
    const auto yes = either(value, "no", "yes");
    if (!yes) return "fullscreen is yes or no, not '" + value + "'";
    settings.fullscreen = *yes;
    return {};
  }
  if (name == "scale") {
    if (value == "auto") {
      // 0 stands for auto; it cannot be typed as a number, since the check below starts at 1.
      settings.scale = 0;
      return {};
    }
    const auto n = parse_whole<int>(value);
    if (!n || *n < 1 || *n > max_scale) return "scale is auto or " + range_text(1, max_scale) + ", not '" + value + "'";
    settings.scale = *n;
    return {};
  }
  if (name == "window_size") {
    if (value == "auto") {
      settings.window_size.reset();
      return {};
    }
    const auto x = value.find('x');
    // Without an 'x' both numbers stay empty and the line is refused. "800x600" splits at 3 into
    // "800" and "600"; anything else left on either side, as in "800x600x2", has to get past
    // parse_whole.
    const auto w = x == std::string::npos ? std::nullopt : parse_whole<int>(std::string_view(value).substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : parse_whole<int>(std::string_view(value).substr(x + 1));
    // The empty checks come first because the comparisons after them read the numbers.
    if (!w || !h || *w < min_window_size.width || *h < min_window_size.height || *w > max_window_side ||
        *h > max_window_side) {
      return "window_size is auto or WIDTHxHEIGHT from " + std::to_string(min_window_size.width) + "x" +
             std::to_string(min_window_size.height) + " up, not '" + value + "'";
    }
    settings.window_size = WindowSize{*w, *h};
    return {};
  }
  if (name == "scaling") {
    const auto smooth = either(value, "sharp", "smooth");
    if (!smooth) return "scaling is sharp or smooth, not '" + value + "'";
    settings.scaling = *smooth ? ScalingMode::Smooth : ScalingMode::Sharp;
    return {};
  }
  if (name == "repeat_delay") {
    const auto ms = parse_whole<int>(value);
    if (!ms || *ms < min_repeat_delay_ms || *ms > max_repeat_delay_ms) {
      return "repeat_delay is " + range_text(min_repeat_delay_ms, max_repeat_delay_ms) + " (milliseconds), not '" +
             value + "'";
    }
    settings.repeat_delay_ms = *ms;
    return {};
  }
  if (name == "repeat_rate") {
    const auto rate = real(value);
    if (!rate || *rate < min_repeat_rate || *rate > max_repeat_rate) {
      return "repeat_rate is " + range_text(min_repeat_rate, max_repeat_rate) + " (a second), not '" + value + "'";
    }
    settings.repeat_rate = *rate;
    return {};
  }
  if (name == "keys_while_moving") {
    const auto kept = either(value, "dropped", "kept");
    if (!kept) return "keys_while_moving is dropped or kept, not '" + value + "'";
    settings.keys_kept = *kept;
    return {};
  }
  if (name == "language") {
    const auto english = either(value, "fr", "en");
    if (!english) return "language is fr or en, not '" + value + "'";
    settings.language = *english ? Language::English : Language::French;
    return {};
  }
  if (name == "screenshots") {
    // Any text is taken, the empty one included, and a leading ~ is stored as written.
    settings.screenshots = value;
    return {};
  }
  const bool key = name.rfind("key ", 0) == 0;
  const bool pad = name.rfind("pad ", 0) == 0;
  if (key || pad) {
    // Both prefixes, "key " and "pad ", are four characters long, so one substr serves for either.
    const std::string from = name.substr(4);
    if (key && !is_host_key_name(from)) return "unknown key '" + from + "'";
    if (pad && !is_pad_button_name(from)) return "unknown gamepad button '" + from + "'";
    const auto to = key_from_name(value);
    if (!to) return "unknown PC key '" + value + "' (enter, esc, up, down, left, right, space, a character, chr:N, scan:N)";
    (key ? settings.keys : settings.pad_buttons)[from] = *to;
    return {};
  }
  return "unknown setting '" + name + "'";
}

}  // namespace

Settings default_settings() {
  Settings settings;
  // These are starting entries, not a full list: a line in the file replaces or adds one, and none
  // can be removed. A host key without an entry gets the as_is key from mapped_key.
  settings.keys = {{"up", key_up},   {"down", key_down}, {"left", key_left},   {"right", key_right},
                   {"w", key_up},    {"a", key_left},    {"s", key_down},      {"d", key_right},
                   {"kp_enter", key_enter}};
  settings.pad_buttons = {{"dpup", key_up},     {"dpdown", key_down}, {"dpleft", key_left}, {"dpright", key_right},
                          {"a", key_enter},     {"start", key_enter}, {"b", key_escape},    {"back", key_escape}};
  return settings;
}

ReadSettings parse_settings(std::string_view text) {
  // Starting from the defaults means that a setting absent from the file, or refused, keeps its
  // default. When a name comes twice the later good line wins.
  ReadSettings read{default_settings(), {}};
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    const std::string_view raw = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // A newline at the very end of the text does not start one more line.
    at = end == std::string_view::npos ? text.size() : end + 1;
    // Counted for blank and comment lines too, so the number matches what an editor shows.
    ++number;
    std::string problem;
    const auto line = split_line(raw, problem);
    // apply is reached only by a line without a problem; "= 5" comes back as a line, but with its
    // problem set.
    if (problem.empty() && line) problem = apply(read.settings, *line);
    if (!problem.empty()) read.problems.push_back({number, problem});
  }
  return read;
}

std::string default_settings_text() {
  // The key, pad and repeat lines take their values from here. The others are spelled out in the
  // text below, so a changed default has to be changed there as well.
  const Settings d = default_settings();
  std::string text =
      "# kelpo's settings. One setting a line, NAME = VALUE; # starts a comment.\n"
      "# A line kelpo cannot read is reported with its number and ignored.\n"
      "\n"
      "# Start in fullscreen: yes or no. Alt+Enter and F11 switch; kelpo remembers it when you quit.\n"
      "fullscreen = no\n"
      "\n"
      "# A new window's size in whole 320x240s (" + range_text(1, max_scale) + "), or auto for the largest that fits.\n"
      "scale = auto\n"
      "\n"
      "# The window's size when you last resized it (WIDTHxHEIGHT); auto to use scale.\n"
      "window_size = auto\n"
      "\n"
      "# sharp: whole multiples of the picture, black borders round it; smooth: as large as the window.\n"
      "scaling = sharp\n"
      "\n"
      "# Keys: key HOSTKEY = PCKEY. A host key is a character (w, 5, /) or up, down, left, right,\n"
      "# enter, kp_enter, esc, space, tab, backspace, insert, delete, home, end, pageup, pagedown,\n"
      "# kp_0 to kp_9, kp_period, kp_plus, kp_minus, kp_multiply, kp_divide, f1 to f10.\n"
      "# A PC key is enter, esc, up, down, left, right, space, a character, chr:N or scan:N.\n"
      "# Every key not named here types what it shows.\n";
  // The list fixes the order in the file, where the map would give an alphabetical one. Each name
  // must be in default_settings, as at() throws for one that is not; the same holds for the pad
  // buttons below.
  for (const char* host : {"up", "down", "left", "right", "w", "a", "s", "d", "kp_enter"}) {
    text += "key " + std::string(host) + " = " + key_name(d.keys.at(host)) + "\n";
  }
  text +=
      "\n"
      "# Gamepad buttons: pad BUTTON = PCKEY. Buttons: a, b, x, y, back, guide, start, leftstick,\n"
      "# rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright.\n";
  for (const char* button : {"dpup", "dpdown", "dpleft", "dpright", "a", "start", "b", "back"}) {
    text += "pad " + std::string(button) + " = " + key_name(d.pad_buttons.at(button)) + "\n";
  }
  text +=
      "\n"
      "# A held key repeats after this many milliseconds (" + range_text(min_repeat_delay_ms, max_repeat_delay_ms) +
      "; the PC's own is 500) ...\n"
      "repeat_delay = " + std::to_string(d.repeat_delay_ms) + "\n"
      "# ... this many times a second (" + range_text(min_repeat_rate, max_repeat_rate) + "; the PC's own is 10.9).\n"
      "repeat_rate = " + plain(d.repeat_rate) + "\n"
      "\n"
      "# Keys pressed while the hero is still moving: dropped, as on the PC (press the next key\n"
      "# when he has arrived), or kept: the last one is kept and read when he has arrived.\n"
      "keys_while_moving = dropped\n"
      "\n"
      "# The language of the window's notes: fr or en. The game itself speaks French.\n"
      "language = fr\n"
      "\n"
      "# Where F12 puts screenshots; empty for the pictures folder's kelpo/ (~ is your home).\n"
      "screenshots =\n";
  return text;
}

std::string with_setting(std::string_view text, std::string_view name, std::string_view value) {
  // Find the last line that sets NAME; replace its value, or append a new line.
  std::size_t at = 0;
  // Start and end of the line within text, the newline not included. Later matches overwrite
  // earlier ones because parse_settings lets the last line win: changing an earlier one would have
  // no effect.
  std::optional<std::pair<std::size_t, std::size_t>> found;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string problem;
    // The problem text is ignored on purpose of the search: a line that cannot be split is simply
    // no match and stays in the text as it is.
    if (const auto line = split_line(text.substr(at, stop - at), problem); line && line->name == name) {
      found = std::pair{at, stop};
    }
    // Goes one past the end after a last line without a newline, which ends the loop.
    at = stop + 1;
  }
  std::string out(text);
  if (found) {
    // Only the value changes: the blanks, the comment and the line's end stay.
    const std::string_view line = text.substr(found->first, found->second - found->first);
    // min turns "no comment" (npos) into the line's length, so the code below has one limit for
    // both cases.
    const std::size_t hash = std::min(line.find('#'), line.size());
    // Always found, and before any '#': split_line matched this line only because it saw an '='
    // ahead of the comment.
    const std::size_t equals = line.find('=');
    const std::string_view blanks = " \t\r";
    const std::size_t first = line.find_first_not_of(blanks, equals + 1);
    // The first non-blank after the sign may already be the comment. "scale =   # size" set to 2
    // becomes "scale = 2   # size"; with a CRLF end the value lands before the '\r'.
    if (first == std::string_view::npos || first >= hash) {
      // "name =" with no value yet: it goes right after the sign.
      return out.insert(found->first + equals + 1, " " + std::string(value));
    }
    // In "scale = auto  # x" first is 8 and last is 12, so four characters are replaced, and the
    // two blanks and the comment stay.
    const std::size_t last = line.substr(0, hash).find_last_not_of(blanks) + 1;
    return out.replace(found->first + first, last - first, value);
  }
  // Looked at before a newline may be added below, so the new line takes the line end that the
  // text itself closes with. A text with no newline at its end gets a plain one.
  const bool crlf = out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0;
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out + std::string(name) + " = " + std::string(value) + (crlf ? "\r\n" : "\n");
}

bool is_host_key_name(std::string_view name) {
  // A single character has to be visible ASCII. '#' and '=' are left out because split_line would
  // take them for a comment or the dividing sign, the blank because it goes by "space", and
  // capitals because keys are named in lower case.
  if (name.size() == 1) return name[0] > ' ' && name[0] < 127 && name[0] != '#' && name[0] != '=' &&
                               !(name[0] >= 'A' && name[0] <= 'Z');
  for (const auto known : named_host_keys) {
    if (name == known) return true;
  }
  return false;
}

bool is_pad_button_name(std::string_view name) {
  for (const auto known : pad_button_names) {
    if (name == known) return true;
  }
  return false;
}

Key mapped_key(const std::map<std::string, Key>& keys, const std::string& host_name, Key as_is) {
  // find rather than [], which would not work on a const map and would otherwise add an entry for
  // each key asked about.
  const auto it = keys.find(host_name);
  return it == keys.end() ? as_is : it->second;
}

// Widened to 64 bits before the multiplication: a delay of 3000 ms is already 3'000'000'000 ns,
// more than a 32-bit int holds.
std::int64_t typematic_delay_ns(const Settings& settings) { return std::int64_t{settings.repeat_delay_ms} * 1'000'000; }

std::int64_t typematic_period_ns(const Settings& settings) {
  // Divides by the rate, so it must not be zero. A rate of 10.9 a second gives 91'743'119 ns
  // between repeats, rounded to the nearest.
  return static_cast<std::int64_t>(std::llround(1e9 / settings.repeat_rate));
}

}  // namespace kelpo
