// What one present costs before SDL sees it: the conversion of either
// screen through the DAC. The window does this at most once a host frame.
#include <benchmark/benchmark.h>

#include "backends/headless/backend_headless.h"
#include "platform/platform.h"

namespace {

using namespace kelpo;

void BM_RenderGraphics(benchmark::State& state) {
  HeadlessBackend backend{HeadlessOptions{}};
  Platform pc{backend};
  set_screen_mode(pc, ScreenMode::Graphics320x200);
  for (std::size_t i = 0; i < pc.framebuffer.size(); ++i) pc.framebuffer[i] = static_cast<std::uint8_t>(i * 7);
  for (auto _ : state) benchmark::DoNotOptimize(render_screen(pc));
}
BENCHMARK(BM_RenderGraphics);

void BM_RenderText(benchmark::State& state) {
  HeadlessBackend backend{HeadlessOptions{}};
  Platform pc{backend};
  set_screen_mode(pc, ScreenMode::Text80x25);
  for (std::size_t i = 0; i < pc.text.cells.size(); ++i) {
    pc.text.cells[i] = TextCell{static_cast<std::uint8_t>(32 + i % 200), static_cast<std::uint8_t>(i % 128)};
  }
  for (auto _ : state) benchmark::DoNotOptimize(render_screen(pc));
}
BENCHMARK(BM_RenderText);

}  // namespace

BENCHMARK_MAIN();
