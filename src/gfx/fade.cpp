// Palette fades: 64 steps of one unit per component, read back from the DAC
// every step, so whatever is in the DAC when a fade starts is where it starts.
#include "gfx/fade.h"

namespace kelpo {

namespace {

constexpr int fade_steps = 64;

int lowered(int component) { return component > 0 ? component - 1 : component; }

int raised(int component, int goal) { return component < goal ? component + 1 : component; }

}  // namespace

void fade_out_step(Platform& pc) {
  for (int index = 0; index < 256; ++index) {
    const Rgb entry = dac_read(pc, index);
    dac_write(pc, index, lowered(entry.red), lowered(entry.green), lowered(entry.blue));
  }
}

void fade_in_step(Platform& pc, const SavedPalette& saved) {
  for (int index = 0; index < 256; ++index) {
    const Rgb entry = dac_read(pc, index);
    const auto i = static_cast<std::size_t>(index);
    // Only ever raised: colours loaded while the screen was dark keep
    // whichever is brighter, theirs or the recorded one.
    dac_write(pc, index, raised(entry.red, saved.red[i]), raised(entry.green, saved.green[i]),
              raised(entry.blue, saved.blue[i]));
  }
}

void fade_out(Platform& pc, SavedPalette& saved) {
  wait_ticks(pc, 7.0F);
  for (int index = 0; index < 256; ++index) {
    const Rgb entry = dac_read(pc, index);
    const auto i = static_cast<std::size_t>(index);
    saved.red[i] = entry.red;
    saved.green[i] = entry.green;
    saved.blue[i] = entry.blue;
  }
  for (int step = 0; step < fade_steps; ++step) {
    wait_retrace_over(pc);
    fade_out_step(pc);
    // Palette access is free here: one step per displayed frame keeps the
    // fade as slow as the VGA made it.
    wait_next_frame(pc);
  }
  wait_ticks(pc, 4.0F);
}

void fade_in(Platform& pc, const SavedPalette& saved) {
  wait_ticks(pc, 7.0F);
  for (int step = 0; step < fade_steps; ++step) {
    wait_retrace_over(pc);
    fade_in_step(pc, saved);
    wait_next_frame(pc);
  }
}

}  // namespace kelpo
