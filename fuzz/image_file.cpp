// One image file into a hero pose's room, then drawn as the game draws it.
#include "fuzz_pc.h"
#include "gfx/sprite_set.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzPc f;
  add_memory_file(f.pc.files, "tiles\\olim.bsv", fuzz::bytes_of(data, size));
  set_screen_mode(f.pc, ScreenMode::Graphics320x200);
  Image image{400, "hero_stand_right"};
  try {
    load_image_file(f.pc, "tiles\\olim.bsv", image);
    put_image(f.pc, 300, 180, image, DrawMode::Copy);
    put_image(f.pc, 0, 0, image, DrawMode::Xor);
  } catch (const GameError&) {
  }
  return 0;
}
