// The stage file reader on any bytes, each stage drawn with the hero at its start.
#include "fuzz_pc.h"
#include "stage/stage.h"

using namespace kelpo;

// Mounts the input bytes as the stage file of a fresh platform, reads the header, then draws up to
// 1000 stages, each with the hero at the position read_stage gave. GameError and ProgramEnd are
// ordinary ends of a run; any other exception escapes to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Platform& pc = fuzz::fresh_pc();
  add_memory_file(pc.files, stage_file_name, fuzz::bytes_of(data, size));
  // Built on the first run only and kept for the life of the process.
  static const SpriteSet& sprites = *[] {
    auto* set = new SpriteSet;
    for (int tile = 1; tile <= 9; ++tile) {
      set->tile_images[static_cast<std::size_t>(tile)] = fuzz::square(400, static_cast<std::uint8_t>(tile), "tile");
    }
    set->hero_stand_right = fuzz::square(400, 15, "hero_stand_right");
    return set;
  }();
  try {
    open_text_file(pc, stage_file_name, stage_file_number);
    Stage stage;
    read_stage_header(pc, stage);
    std::int16_t x = 0;
    std::int16_t y = 0;
    for (int n = 0; n < 1000 && read_stage(pc, stage, x, y); ++n) {
      draw_stage(pc, stage.map, sprites);
      put_image(pc, x, y, sprites.hero_stand_right, DrawMode::Copy);
    }
  } catch (const GameError&) {
  } catch (const ProgramEnd&) {
  }
  return 0;
}
