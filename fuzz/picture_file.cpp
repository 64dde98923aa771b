// The picture file viewer on any bytes, drawing included.
#include "fuzz_pc.h"
#include "game/game.h"
#include "gfx/picture_file.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Platform& pc = fuzz::fresh_pc();
  add_memory_file(pc.files, picture_file, fuzz::bytes_of(data, size));
  try {
    show_picture_file(pc, picture_file, 50, 0);
  } catch (const GameError&) {
  }
  return 0;
}
