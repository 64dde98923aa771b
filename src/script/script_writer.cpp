// Script lines written as the reader takes them back: the recorder's, the
// tools' and the tests' scripts all come from here.
#include <cstdio>
#include <string>

#include "platform/decimal.h"
#include "script/script.h"

namespace kelpo {

namespace {

// The fewest decimals that read back as the same time: "36.4", not "36.4000".
std::string tick_text(double tick) {
  std::string text;
  for (int decimals = 0; decimals <= 1100; ++decimals) {
    text.resize(1200);
    const int length = std::snprintf(text.data(), text.size(), "%.*f", decimals, tick);
    text.resize(static_cast<std::size_t>(length));
    if (parse_decimal(text) == tick) break;
  }
  return text;
}

std::string when_text(const ScriptEvent& event) {
  return event.at_read ? '@' + std::to_string(event.read) : tick_text(event.tick);
}

std::string what_text(const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::Key: return "key " + key_name(event.key);
    case ScriptEvent::Kind::Down: return "down " + key_name(event.key);
    case ScriptEvent::Kind::Up: return "up " + key_name(event.key);
    case ScriptEvent::Kind::Shot: return "shot " + event.file;
    case ScriptEvent::Kind::Quit: return "quit";
  }
  return {};
}

ScriptEvent key_event(Key key) {
  ScriptEvent event;
  event.kind = ScriptEvent::Kind::Key;
  event.key = key;
  return event;
}

}  // namespace

std::string script_line(const ScriptEvent& event, std::string_view comment) {
  std::string line = when_text(event) + ' ' + what_text(event);
  if (!comment.empty()) {
    line += " # ";
    // A comment ends with its line: one that holds line ends is kept on this one.
    for (const char c : comment) line += c == '\n' || c == '\r' ? ' ' : c;
  }
  return line + '\n';
}

std::string key_line_at_read(std::uint64_t read, Key key, std::string_view comment) {
  ScriptEvent event = key_event(key);
  event.at_read = true;
  event.read = read;
  return script_line(event, comment);
}

std::string key_line_at_tick(double tick, Key key, std::string_view comment) {
  ScriptEvent event = key_event(key);
  event.tick = tick;
  return script_line(event, comment);
}

bool ScriptRecorder::key(std::uint64_t read, Key key) { return out_.write(key_line_at_read(read, key)); }

bool ScriptRecorder::quit(std::uint64_t read) {
  ScriptEvent event;
  event.kind = ScriptEvent::Kind::Quit;
  event.at_read = true;
  event.read = read;
  return out_.write(script_line(event));
}

}  // namespace kelpo
