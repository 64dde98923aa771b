// What a backend presented last, so that an unchanged picture is not
// presented again (a 64 KB compare is far cheaper than a present).
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace kelpo {

struct ShownPicture {
  bool valid = false;
  ScreenMode mode = ScreenMode::Text80x25;
  std::array<std::uint8_t, screen_width * screen_height> framebuffer{};
  std::array<TextCell, text_columns * text_rows> cells{};
  std::array<Rgb, 256> dac{};
};

inline bool shows(const ShownPicture& shown, const Platform& pc) {
  if (!shown.valid || shown.mode != pc.mode || shown.dac != pc.dac) return false;
  return pc.mode == ScreenMode::Graphics320x200 ? shown.framebuffer == pc.framebuffer : shown.cells == pc.text.cells;
}

inline void remember(ShownPicture& shown, const Platform& pc) {
  shown.valid = true;
  shown.mode = pc.mode;
  shown.dac = pc.dac;
  if (pc.mode == ScreenMode::Graphics320x200) {
    shown.framebuffer = pc.framebuffer;
  } else {
    shown.cells = pc.text.cells;
  }
}

}  // namespace kelpo
