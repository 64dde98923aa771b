// The stages' names for the host's lists, read by the game's own reader.
#include "game/game.h"
#include "platform/backend.h"

#include <memory>

namespace kelpo {

namespace {

// A PC that is only read from: no time passes, no key comes.
class NoHost final : public Backend {
 public:
  std::int64_t now_ns() override { return 0; }
  void pump(Platform& /*pc*/) override {}
  void idle_until(Platform& /*pc*/, std::int64_t /*deadline_ns*/, IdleReason /*reason*/) override {}
};

}  // namespace

std::vector<std::string> read_stage_names(const FileTable& files) {
  NoHost host;
  auto pc = std::make_unique<Platform>(host);
  pc->files.root = files.root;
  pc->files.in_memory = files.in_memory;
  pc->files.memory_only = files.memory_only;
  pc->files.host_files = files.host_files;
  std::vector<std::string> names;
  try {
    open_text_file(*pc, stage_file_name, stage_file_number);
    Stage stage;
    read_stage_header(*pc, stage);
    std::int16_t x = 0;
    std::int16_t y = 0;
    while (read_stage(*pc, stage, x, y)) names.push_back(stage.name);
  } catch (const GameError&) {
    // The game stops there too; the stages before it were reached as read.
  } catch (const ProgramEnd&) {
  }
  close_all_files(*pc);
  return names;
}

}  // namespace kelpo
