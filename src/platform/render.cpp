// The screen as the monitor shows it: framebuffer or text cells through the DAC.
#include "platform/font.h"
#include "platform/platform.h"

namespace kelpo {

namespace {

std::uint32_t shown(const Rgb& c) {
  // A DAC component of 63 is full brightness.
  auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
  return eight(c.red) << 16 | eight(c.green) << 8 | eight(c.blue);
}

constexpr int cell_width = 9;
constexpr int cell_height = 16;

}  // namespace

RgbPicture render_screen(const Platform& pc) {
  RgbPicture picture;
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = shown(pc.dac[i]);

  if (pc.mode == ScreenMode::Graphics320x200) {
    picture.width = screen_width;
    picture.height = screen_height;
    picture.pixels.resize(pc.framebuffer.size());
    for (std::size_t i = 0; i < pc.framebuffer.size(); ++i) picture.pixels[i] = colours[pc.framebuffer[i]];
    return picture;
  }

  picture.width = text_columns * cell_width;
  picture.height = text_rows * cell_height;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = pc.text.cells[static_cast<std::size_t>(row * text_columns + column)];
      const std::uint32_t fg = colours[static_cast<std::size_t>(attribute_dac_entry(cell.attribute & 0x0F))];
      const std::uint32_t bg = colours[static_cast<std::size_t>(attribute_dac_entry((cell.attribute >> 4) & 0x07))];
      const Glyph& g = glyph(cell.character);
      // The VGA's 9th column is blank, except that the line characters
      // C0h-DFh repeat their 8th so that frames join.
      const bool line_character = cell.character >= 0xC0 && cell.character <= 0xDF;
      for (int y = 0; y < cell_height; ++y) {
        const std::uint8_t bits = g[static_cast<std::size_t>(y)];
        std::uint32_t* out = &picture.pixels[static_cast<std::size_t>((row * cell_height + y) * picture.width +
                                                                       column * cell_width)];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) != 0 ? fg : bg;
        out[8] = line_character && (bits & 0x01) != 0 ? fg : bg;
      }
    }
  }
  return picture;
}

}  // namespace kelpo
