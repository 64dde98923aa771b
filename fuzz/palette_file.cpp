// The palette file reader on any bytes.
#include "fuzz_pc.h"
#include "gfx/palette_file.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzPc f;
  add_memory_file(f.pc.files, "palettes\\kelpo.pal", fuzz::bytes_of(data, size));
  set_screen_mode(f.pc, ScreenMode::Graphics320x200);
  try {
    load_palette_file(f.pc, "palettes\\kelpo.pal");
  } catch (const GameError&) {
  }
  return 0;
}
