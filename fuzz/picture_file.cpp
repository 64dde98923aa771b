// The picture file viewer on any bytes, drawing included.
#include "fuzz_pc.h"
#include "gfx/picture_file.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzPc f;
  add_memory_file(f.pc.files, "tiles\\kelpon.bmp", fuzz::bytes_of(data, size));
  set_screen_mode(f.pc, ScreenMode::Graphics320x200);
  try {
    show_picture_file(f.pc, "tiles\\kelpon.bmp", 50, 0);
  } catch (const GameError&) {
  }
  return 0;
}
