// The screen as the monitor shows it: framebuffer or text cells through the DAC.
#include "platform/platform.h"
#include "platform/shown_picture.h"

namespace kelpo {

RgbPicture render_screen(const Platform& pc) {
  const std::array<std::uint32_t, 256> colours = shown_colours(pc.dac);
  TextPixels text;
  const IndexPicture indexes = index_picture(pc, text);
  RgbPicture picture;
  picture.width = indexes.width;
  picture.height = indexes.height;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = colours[indexes.pixels[i]];
  return picture;
}

}  // namespace kelpo
