// The headless backend: a virtual clock, keys from a script, PNG shots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"

namespace kelpo {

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

// Events in file order. Throws ScriptError naming the line.
std::vector<ScriptEvent> parse_script(std::istream& in, const std::string& name);
// The script file's text: not a directory, at most max_script_bytes. Throws ScriptError.
std::string load_script_text(const std::filesystem::path& file);
// The same, parsed.
std::vector<ScriptEvent> load_script_file(const std::filesystem::path& file);
// The shots directory exists and takes every shot of the script. Throws ScriptError.
void check_shots(const std::vector<ScriptEvent>& script, const std::filesystem::path& dir,
                 const std::string& script_name);

struct HeadlessOptions {
  std::vector<ScriptEvent> script;
  std::filesystem::path shots_dir = ".";
  std::optional<double> until_ticks;  // end the run (status 0) at this many ticks
  std::string script_name = "script";  // for messages
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options);
  std::int64_t now_ns() override { return now_; }
  void pump(Platform& pc) override;
  void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) override;
  void keyboard_read(Platform& pc, std::uint64_t n) override;

 private:
  void apply(Platform& pc, std::size_t index);
  bool script_done() const;
  std::optional<std::int64_t> next_timed_ns() const;
  void check_progress(const Platform& pc) const;
  HeadlessOptions options_;
  std::int64_t now_ = 0;
  // The script as two queues, each consumed from its front.
  std::vector<std::size_t> timed_;    // the timed lines in time order
  std::size_t next_timed_ = 0;
  std::vector<std::size_t> at_read_;  // the @N lines in read order
  std::size_t next_at_read_ = 0;
  static constexpr int idle_reads_to_end = 50;
  int idle_reads_ = 0;  // idle keyboard reads since the last other wait
};

}  // namespace kelpo
