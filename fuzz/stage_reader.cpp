// The stage file reader on any bytes, each stage drawn with the hero at its start.
#include "fuzz_pc.h"
#include "stage/stage.h"

using namespace kelpo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzPc f;
  add_memory_file(f.pc.files, "ind\\kelpo.stg", fuzz::bytes_of(data, size));
  SpriteSet sprites;
  for (int tile = 1; tile <= 9; ++tile) {
    sprites.tile_images[static_cast<std::size_t>(tile)] = fuzz::square(400, static_cast<std::uint8_t>(tile), "tile");
  }
  sprites.hero_stand_right = fuzz::square(400, 15, "hero_stand_right");
  set_screen_mode(f.pc, ScreenMode::Graphics320x200);
  try {
    open_text_file(f.pc, "ind\\kelpo.stg", stage_file_number);
    Stage stage;
    read_stage_header(f.pc, stage);
    std::int16_t x = 0;
    std::int16_t y = 0;
    for (int n = 0; n < 1000 && read_stage(f.pc, stage, x, y); ++n) {
      draw_stage(f.pc, stage.map, sprites);
      put_image(f.pc, x, y, sprites.hero_stand_right, DrawMode::Copy);
    }
  } catch (const GameError&) {
  } catch (const ProgramEnd&) {
  }
  return 0;
}
