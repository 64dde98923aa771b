// What the emulated PC costs per call: drawing images, a stage, a fade
// step, and the window's present conversion.
#include <benchmark/benchmark.h>

#include "backends/headless/backend_headless.h"
#include "gfx/fade.h"
#include "gfx/palette_file.h"
#include "gfx/sprite_set.h"
#include "platform/platform.h"
#include "platform/shown_picture.h"
#include "stage/stage.h"

namespace {

using namespace kelpo;

Image image_of(int width, int height, int seed = 7) {
  Image image{(4 + width * height + 1) / 2};
  image.storage[0] = static_cast<std::uint8_t>((width * 8) & 0xFF);
  image.storage[1] = static_cast<std::uint8_t>((width * 8) >> 8);
  image.storage[2] = static_cast<std::uint8_t>(height);
  for (std::size_t p = 4; p < image.storage.size(); ++p) image.storage[p] = static_cast<std::uint8_t>(p * seed);
  return image;
}

struct Pc {
  Pc() { set_screen_mode(pc, ScreenMode::Graphics320x200); }
  HeadlessBackend backend{HeadlessOptions{}};
  Platform pc{backend};
};

// Arguments: width, height, 0 Copy / 1 Xor. Counters: pixels a second.
// Two pictures in turn, as frames bring new ones: a Copy of the picture
// already there would return at once and time nothing.
void BM_PutImage(benchmark::State& state) {
  Pc machine;
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const DrawMode mode = state.range(2) == 0 ? DrawMode::Copy : DrawMode::Xor;
  const Image pictures[] = {image_of(width, height, 7), image_of(width, height, 13)};
  std::size_t next = 0;
  for (auto _ : state) {
    put_image(machine.pc, 0, 0, pictures[next], mode);
    next ^= 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_PutImage)
    ->ArgNames({"w", "h", "xor"})
    ->Args({20, 20, 0})
    ->Args({20, 20, 1})
    ->Args({320, 200, 0})
    ->Args({320, 200, 1});

void BM_DrawStage(benchmark::State& state) {
  Pc machine;
  SpriteSet sprites;
  for (Image& tile : sprites.tile_images) tile = image_of(20, 20);
  StageMap map;
  // Every cell solid: 160 tiles, the most a stage draws.
  for (int cell = 1; cell <= stage_cells; ++cell) map[cell] = static_cast<TileCode>(1 + cell % 9);
  for (auto _ : state) {
    draw_stage(machine.pc, map, sprites);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawStage);

// The game's own palette, one step down and back up to it.
void BM_FadeStep(benchmark::State& state) {
  Pc machine;
  machine.pc.files.root = KELPO_RUN_DIR;
  load_palette_file(machine.pc, "palettes\\kelpo.pal");
  SavedPalette saved;
  saved.dac = machine.pc.dac;
  int lit = 0;
  for (const Rgb& entry : saved.dac) lit += entry.red + entry.green + entry.blue > 0 ? 1 : 0;
  if (lit == 0) state.SkipWithError("no palette: nothing to fade");
  for (auto _ : state) {
    // Down and back up: the DAC never settles, so every step does its work.
    fade_out_step(machine.pc);
    fade_in_step(machine.pc, saved);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FadeStep);

// The window's present: the screen through the DAC into a 4:3 picture of
// the given size (the whole multiples 960x720 and 2880x2160, a 4K screen
// shown sharp; 1440x1080 and 1000x750, smooth fits).
void present_conversion(benchmark::State& state, ScreenMode mode) {
  Pc machine;
  set_screen_mode(machine.pc, mode);
  for (std::size_t i = 0; i < machine.pc.framebuffer.size(); ++i) {
    machine.pc.framebuffer[i] = static_cast<std::uint8_t>(i * 7);
  }
  for (std::size_t i = 0; i < machine.pc.text.cells.size(); ++i) {
    machine.pc.text.cells[i] = TextCell{static_cast<std::uint8_t>(32 + i % 200), static_cast<std::uint8_t>(i % 128)};
  }
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  TextPixels text;
  PictureScaler scaler;
  int step = 0;
  for (auto _ : state) {
    // A new DAC each frame, as in a fade: the conversion cannot be skipped.
    dac_write(machine.pc, 7, step % 64, 0, 0);
    ++step;
    scale_picture(scaler, index_picture(machine.pc, text), shown_colours(machine.pc.dac), window.data(), width,
                  width, height);
    benchmark::DoNotOptimize(window.data());
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
void BM_PresentGraphics(benchmark::State& state) { present_conversion(state, ScreenMode::Graphics320x200); }
void BM_PresentText(benchmark::State& state) { present_conversion(state, ScreenMode::Text80x25); }
BENCHMARK(BM_PresentGraphics)->ArgNames({"w", "h"})->Args({960, 720})->Args({1440, 1080})->Args({1000, 750})->Args({2880, 2160});
BENCHMARK(BM_PresentText)->ArgNames({"w", "h"})->Args({960, 720})->Args({1440, 1080})->Args({1000, 750});

// The look that decides whether a frame is presented at all: a fade step of
// an unchanged picture.
void BM_PictureDiffers(benchmark::State& state) {
  Pc machine;
  for (std::size_t i = 0; i < machine.pc.framebuffer.size(); ++i) {
    machine.pc.framebuffer[i] = static_cast<std::uint8_t>(i % 16);
  }
  TextPixels text;
  PresentedPicture shown;
  remember_picture(shown, index_picture(machine.pc, text), shown_colours(machine.pc.dac));
  dac_write(machine.pc, 200, 1, 1, 1);  // an entry no pixel uses
  for (auto _ : state) {
    benchmark::DoNotOptimize(picture_differs(shown, index_picture(machine.pc, text), shown_colours(machine.pc.dac)));
  }
}
BENCHMARK(BM_PictureDiffers);

}  // namespace

BENCHMARK_MAIN();
