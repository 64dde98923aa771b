// The headless script reader on any bytes; a script it takes then drives a
// little program of keyboard reads and waits on the virtual clock.
#include "fuzz_pc.h"
#include "fuzz_script.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = fuzz::script_of(data, size);
  if (!read) return 0;
  std::vector<ScriptEvent> script = std::move(*read);
  // Shots would write to the disk: the rest of the script is what is driven.
  std::erase_if(script, [](const ScriptEvent& e) { return e.kind == ScriptEvent::Kind::Shot; });
  HeadlessOptions options;
  options.script = std::move(script);
  options.until_ticks = 2000;
  HeadlessBackend backend(std::move(options));
  Platform pc(backend);
  try {
    for (int i = 0; i < 300; ++i) {
      if (i % 50 == 0) {
        wait_key_char(pc);
      } else if (i % 7 == 0) {
        wait_ticks(pc, 1);
      } else {
        read_key(pc);
      }
    }
  } catch (const ScriptError&) {
  } catch (const ProgramEnd&) {
  }
  return 0;
}
