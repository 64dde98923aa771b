// Palette fades to black and back, as every screen change makes them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace kelpo {

// The DAC as a fade out found it: what the fade in brings back.
struct SavedPalette {
  std::array<Rgb, 256> dac{};
};

void fade_out(Platform& pc, SavedPalette& saved);
void fade_in(Platform& pc, const SavedPalette& saved);
// One of the 64 steps: every component one unit down, or one unit up towards saved.
void fade_out_step(Platform& pc);
void fade_in_step(Platform& pc, const SavedPalette& saved);

}  // namespace kelpo
