// The headless run's script: "WHEN WHAT" lines, # comments.
#include <charconv>
#include <istream>
#include <sstream>

#include "backends/headless/backend_headless.h"

namespace kelpo {

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool parse_when(const std::string& word, ScriptEvent& event) {
  if (!word.empty() && word[0] == '@') {
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(word.data() + 1, word.data() + word.size(), n);
    if (error != std::errc{} || end != word.data() + word.size() || n == 0) return false;
    event.at_read = true;
    event.read = n;
    return true;
  }
  if (word.empty() || word.find_first_not_of("0123456789.") != std::string::npos) return false;
  std::istringstream in(word);
  in >> event.tick;
  return !in.fail() && in.eof();
}

// A shot names a file inside the shots directory, nothing else.
bool plain_file_name(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::vector<ScriptEvent> parse_script(std::istream& in, const std::string& name) {
  std::vector<ScriptEvent> events;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    auto fail = [&](const std::string& why) { throw ScriptError(name + ":" + std::to_string(number) + ": " + why); };
    std::istringstream words(line);
    std::string when;
    std::string what;
    std::string argument;
    std::string extra;
    words >> when >> what >> argument >> extra;
    ScriptEvent event;
    event.line = number;
    if (!parse_when(when, event)) fail("bad time '" + when + "' (ticks such as 36.4, or @N)");
    if (!extra.empty()) fail("unexpected '" + extra + "'");
    if (what == "key" || what == "down" || what == "up") {
      const auto key = key_from_name(argument);
      if (!key) fail("unknown key '" + argument + "'");
      event.key = *key;
      event.kind = what == "key" ? ScriptEvent::Kind::Key
                                 : what == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Up;
    } else if (what == "shot") {
      if (!plain_file_name(argument)) fail("shot needs a file name without a directory");
      event.kind = ScriptEvent::Kind::Shot;
      event.file = argument;
    } else if (what == "quit") {
      if (!argument.empty()) fail("unexpected '" + argument + "'");
      event.kind = ScriptEvent::Kind::Quit;
    } else {
      fail(what.empty() ? "missing command" : "unknown command '" + what + "'");
    }
    events.push_back(event);
  }
  return events;
}

}  // namespace kelpo
