// The headless backend: a virtual clock, keys from a script, PNG shots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "script/script.h"

namespace kelpo {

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
  HeadlessBackend(const HeadlessBackend&) = delete;  // the queue points into the script
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;
  std::int64_t now_ns() override { return now_; }
  void pump(Platform& pc) override;
  void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) override;
  void keyboard_read(Platform& pc, std::uint64_t n) override;

 private:
  void apply(Platform& pc, const ScriptEvent& event);
  void check_progress(const Platform& pc) const;
  HeadlessOptions options_;
  std::int64_t now_ = 0;
  ScriptQueue queue_{options_.script};
  static constexpr int idle_reads_to_end = 50;
  int idle_reads_ = 0;  // idle keyboard reads since the last other wait
};

}  // namespace kelpo
