// Shaded title lettering: the pixel font enlarged, filled with a colour ramp,
// bevelled, outlined and given a drop shadow.
#pragma once

#include <string>

#include "font.h"
#include "indexed_image.h"

namespace kelpo::art {

struct LetterStyle {
  int scale = 1;
  bool smooth = true;      // round the diagonals when enlarging
  int spacing = -1;        // blank columns between letters before enlarging; -1: the font's
  int weight = 0;          // pixels added around every stroke after enlarging, for bold letters
  int ramp_low = 15;       // darkest and brightest palette index of the fill ramp
  int ramp_high = 15;
  bool bevel = true;       // lit top edges, shaded bottom edges
  int outline = -1;        // palette index, or -1 for none
  int outline_width = 1;
  int shadow = -1;         // palette index, or -1 for none
  int shadow_x = 1;
  int shadow_y = 1;
};

// The lettering on colour 0, with room for its outline and shadow; `origin_x`
// and `origin_y` receive where the text's own top-left corner lies in it.
IndexedImage letter(const Font& font, const std::u32string& text, const LetterStyle& style, const std::string& where,
                    int& origin_x, int& origin_y);

}  // namespace kelpo::art
