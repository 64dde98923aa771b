// The stages' names for the host's lists, read by the game's own reader.
#include "game/game.h"
#include "platform/backend.h"

#include <memory>
#include <optional>

namespace kelpo {

namespace {

// A PC that is only read from: no time passes, no key comes.
class NoHost final : public Backend {
 public:
  std::int64_t now_ns() override { return 0; }
  void pump(Platform& /*pc*/) override {}
  void idle_until(Platform& /*pc*/, std::int64_t /*deadline_ns*/, IdleReason /*reason*/) override {}
};

// A PC that reads the stage file from the files given, and nothing else.
std::unique_ptr<Platform> reading_pc(Backend& host, const FileTable& files) {
  auto pc = std::make_unique<Platform>(host);
  pc->files.root = files.root;
  pc->files.in_memory = files.in_memory;
  pc->files.memory_only = files.memory_only;
  pc->files.host_files = files.host_files;
  return pc;
}

}  // namespace

std::optional<int> stages_in_file(const FileTable& files, int most) {
  NoHost host;
  auto pc = reading_pc(host, files);
  try {
    open_text_file(*pc, stage_file_name, stage_file_number);
    return count_stages(*pc, most);
  } catch (const GameError&) {
    return std::nullopt;
  } catch (const ProgramEnd&) {
    return std::nullopt;
  }
}

std::vector<std::string> read_stage_names(const FileTable& files) {
  NoHost host;
  auto pc = reading_pc(host, files);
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
