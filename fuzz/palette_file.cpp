// The palette file reader on any bytes.
#include "fuzz_pc.h"
#include "gfx/palette_file.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Platform& pc = fuzz::fresh_pc();
  add_memory_file(pc.files, "palettes\\kelpo.pal", fuzz::bytes_of(data, size));
  try {
    load_palette_file(pc, "palettes\\kelpo.pal");
  } catch (const GameError&) {
  }
  return 0;
}
