// One image file into a hero pose's room, then drawn as the game draws it.
#include "fuzz_pc.h"
#include "gfx/sprite_set.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Platform& pc = fuzz::fresh_pc();
  add_memory_file(pc.files, "tiles\\olim.bsv", fuzz::bytes_of(data, size));
  Image image{400, "hero_stand_right"};
  try {
    load_image_file(pc, "tiles\\olim.bsv", image);
    put_image(pc, 300, 180, image, DrawMode::Copy);
    put_image(pc, 0, 0, image, DrawMode::Xor);
  } catch (const GameError&) {
  }
  return 0;
}
