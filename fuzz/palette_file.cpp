// The palette file reader on any bytes.
#include "fuzz_pc.h"
#include "game/game.h"
#include "gfx/palette_file.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Platform& pc = fuzz::fresh_pc();
  // fresh_pc has just dropped the previous input's files, so the reader can find only these bytes
  // under this name.
  add_memory_file(pc.files, palette_file, fuzz::bytes_of(data, size));
  try {
    load_palette_file(pc, palette_file);
  } catch (const GameError&) {
  }
  return 0;
}
