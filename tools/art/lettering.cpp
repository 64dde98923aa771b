/*
 * Builds a shaded title from a line of text in two stages. First it makes the ink mask: set,
 * enlarge, thicken, then add margins for outline and shadow. Then it paints from back to front,
 * shadow, outline and ramp fill, each layer covering the one before.
 */
#include "lettering.h"

#include <algorithm>
#include <cmath>

namespace kelpo::art {

namespace {

// Sets a pixel when any ink lies in the square of the given radius around it. The result keeps the
// mask's size, so callers must leave a margin of that radius or the growth is cut off.
IndexedImage dilated(const IndexedImage& mask, int radius) {
  IndexedImage out(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      bool hit = false;
      for (int dy = -radius; dy <= radius && !hit; ++dy)
        for (int dx = -radius; dx <= radius && !hit; ++dx)
          hit = mask.contains(x + dx, y + dy) && mask.at(x + dx, y + dy) != 0;
      out.set(x, y, hit ? 1 : 0);
    }
  return out;
}

}  // namespace

IndexedImage letter(const Font& font, const std::u32string& text, const LetterStyle& style, const std::string& where,
                    int& origin_x, int& origin_y) {
  const IndexedImage line = set_text(font, text, where, style.spacing);
  const IndexedImage enlarged = style.smooth ? smooth_scaled(line, style.scale) : scaled(line, style.scale);
  IndexedImage big = enlarged;
  if (style.weight > 0) {
    IndexedImage padded(enlarged.width + 2 * style.weight, enlarged.height + 2 * style.weight);
    blit(padded, enlarged, style.weight, style.weight, 0);
    big = dilated(padded, style.weight);
  }
  // Each side gets the outline's width, and the side the shadow falls on gets its offset too:
  // outline 2 with shadow_x 3 makes left 2 and right 5. A missing shadow adds nothing, whatever
  // its offsets.
  const int border = (style.outline >= 0 ? style.outline_width : 0);
  const int left = border + std::max(0, -style.shadow_x) * (style.shadow >= 0);
  const int top = border + std::max(0, -style.shadow_y) * (style.shadow >= 0);
  const int right = border + std::max(0, style.shadow_x) * (style.shadow >= 0);
  const int bottom = border + std::max(0, style.shadow_y) * (style.shadow >= 0);
  IndexedImage mask(big.width + left + right, big.height + top + bottom);
  blit(mask, big, left, top, 0);
  const IndexedImage outlined = border > 0 ? dilated(mask, border) : mask;

  IndexedImage out(mask.width, mask.height);
  // The shadow is cast by the outlined shape, so it is as broad as letter and outline together.
  if (style.shadow >= 0)
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        if (outlined.contains(x - style.shadow_x, y - style.shadow_y) && outlined.at(x - style.shadow_x, y - style.shadow_y))
          out.set(x, y, static_cast<std::uint8_t>(style.shadow));
  if (style.outline >= 0)
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        if (outlined.at(x, y)) out.set(x, y, static_cast<std::uint8_t>(style.outline));

  // The ramp runs from bright at the top of the capitals to dark at the
  // baseline; descenders go on darkening.
  const int steps = style.ramp_high - style.ramp_low;
  // Counts on two of the font's rows lying below the baseline: height 8 at scale 3 gives 18 pixels
  // from top to baseline.
  const double cap = std::max(1, (font.height - 2) * style.scale);
  const int edge = std::max(1, style.scale / 3);
  auto ink = [&](int x, int y) { return mask.contains(x, y) && mask.at(x, y) != 0; };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      if (!ink(x, y)) continue;
      const double t = std::clamp((y - top) / cap, 0.0, 1.2);
      // With 10 steps the top row gets level 9 and the baseline lround(1.35) = 1.
      int level = static_cast<int>(std::lround((steps - 1) * (1.0 - t * 0.85)));
      if (style.bevel) {
        // Ink is lit when paper lies within edge pixels above or diagonally up to the left. Lit
        // wins over shaded where a thin stroke is both.
        bool lit = false, shaded = false;
        for (int d = 1; d <= edge; ++d) {
          lit = lit || !ink(x, y - d) || !ink(x - d, y - d);
          shaded = shaded || !ink(x, y + d) || !ink(x + d, y);
        }
        if (lit) level += 2;
        else if (shaded) level -= 2;
      }
      // Keeps the bevel's shift inside the ramp. std::clamp needs ramp_high to be no lower than
      // ramp_low.
      level = std::clamp(level, 0, steps);
      out.set(x, y, static_cast<std::uint8_t>(style.ramp_low + level));
    }
  origin_x = left + style.weight;
  origin_y = top + style.weight;
  return out;
}

}  // namespace kelpo::art
