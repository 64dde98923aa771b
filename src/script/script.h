// Scripts: "WHEN WHAT" lines that play keys into the emulated PC, for the
// headless run, the window's replays and the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

namespace kelpo {

struct Platform;

// A bad script: main prints it on one line and exits with status 2.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptEvent {
  enum class Kind { Key, Down, Up, Shot, Quit };
  bool at_read = false;      // "@N": during the N-th keyboard read
  std::uint64_t read = 0;    // N
  double tick = 0.0;         // otherwise: ticks since the start
  Kind kind = Kind::Key;
  Key key;
  std::string file;          // shot file name
  int line = 0;              // script line, for messages
};

// What a script may hold: beyond these a line or the file is refused.
inline constexpr double max_script_ticks = 1e9;           // about 1.7 years of clock ticks
inline constexpr std::uint64_t max_script_read = 1'000'000'000'000;
inline constexpr std::size_t max_script_bytes = 4u << 20;
inline constexpr std::size_t max_shot_name = 255;        // the longest file name a file system takes

// The comment lines a script starts with, as they are (a recording's header
// says where it was made), up to its first line that is not a comment; the
// byte-order mark skipped and each line's CR dropped, as for its commands.
std::vector<std::string_view> leading_comments(std::string_view text);

// Events in file order. Throws ScriptError naming the line.
std::vector<ScriptEvent> parse_script(std::string_view text, const std::string& name);
std::vector<ScriptEvent> parse_script(std::istream& in, const std::string& name);
// The script file's text: not a directory, at most max_script_bytes. Throws ScriptError.
std::string load_script_text(const std::filesystem::path& file);
// The same, parsed.
std::vector<ScriptEvent> load_script_file(const std::filesystem::path& file);

// One event as a script line that parse_script reads back as the same event:
// "WHEN WHAT", the time in the fewest decimals that read back exactly, then
// " # comment" when one is given; ends in '\n'. A shot's file is written as
// it is, so it must be one the reader takes (no blank, no '#').
std::string script_line(const ScriptEvent& event, std::string_view comment = {});
// A key line ("key NAME") at the n-th keyboard read, or at a time in ticks.
std::string key_line_at_read(std::uint64_t read, Key key, std::string_view comment = {});
std::string key_line_at_tick(double tick, Key key, std::string_view comment = {});

// What --record writes: the keys the keyboard hears as "@N key NAME" lines,
// and the quit as "@N quit".
class ScriptRecorder final : public KeyRecorder {
 public:
  explicit ScriptRecorder(TextSink& out) : out_(out) {}
  bool key(std::uint64_t read, Key key) override;
  bool quit(std::uint64_t read) override;

 private:
  TextSink& out_;
};

// A script as two queues, each consumed from its front: the timed lines in
// time order and the "@N" lines in read order (lines sharing a time or a
// read in file order), so a read costs the same however long the script.
class ScriptQueue {
 public:
  explicit ScriptQueue(const std::vector<ScriptEvent>& script);
  // Inline, as every keyboard read and every wait asks them.
  // The next timed line due at now_ns, taken off its queue; null when none is.
  const ScriptEvent* take_timed(std::int64_t now_ns) {
    if (timed_done() || timed_ns_[next_timed_] > now_ns) return nullptr;
    return &(*script_)[timed_[next_timed_++]];
  }
  // The next line for the n-th keyboard read, taken off its queue; lines for
  // earlier reads are dropped, as reads only count up.
  const ScriptEvent* take_at_read(std::uint64_t n) {
    while (next_at_read() != nullptr && next_at_read()->read < n) ++next_at_read_;
    if (next_at_read() == nullptr || next_at_read()->read != n) return nullptr;
    return &(*script_)[at_read_[next_at_read_++]];
  }
  // When the next timed line is due, if one is left.
  std::optional<std::int64_t> next_timed_ns() const {
    if (timed_done()) return std::nullopt;
    return timed_ns_[next_timed_];
  }
  // The next "@N" line, if one is left.
  const ScriptEvent* next_at_read() const {
    return next_at_read_ < at_read_.size() ? &(*script_)[at_read_[next_at_read_]] : nullptr;
  }
  bool timed_done() const { return next_timed_ == timed_.size(); }
  bool done() const { return timed_done() && next_at_read_ == at_read_.size(); }

 private:
  const std::vector<ScriptEvent>* script_;
  std::vector<std::size_t> timed_;
  std::vector<std::int64_t> timed_ns_;  // when each of timed_ is due, worked out once
  std::size_t next_timed_ = 0;
  std::vector<std::size_t> at_read_;
  std::size_t next_at_read_ = 0;
};

// Plays a key line into what takes the keys: the emulated PC (press_key,
// release_key, type_key and record_quit of platform/backend.h), or the window
// module's host, which has the same four. Quit ends the program as closing
// the window does. A shot is each host's own: false, and nothing done.
template <typename Keys>
bool play_script_event(Keys& keys, const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::Key: type_key(keys, event.key); return true;
    case ScriptEvent::Kind::Down: press_key(keys, event.key); return true;
    case ScriptEvent::Kind::Up: release_key(keys, event.key); return true;
    case ScriptEvent::Kind::Shot: return false;
    case ScriptEvent::Kind::Quit:
      record_quit(keys);
      throw ProgramEnd{0};
  }
  return true;
}
// The same into the PC's keyboard.
bool apply_script_event(Platform& pc, const ScriptEvent& event);

}  // namespace kelpo
