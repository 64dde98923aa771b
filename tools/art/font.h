// The game's own pixel font for the lettering in its pictures.
//
//   height 8                 rows of every glyph
//   glyph A                  then `height` rows of '#' (ink) and '.' (paper)
//   glyph space              the blank, by name
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "indexed_image.h"

namespace kelpo::art {

struct Font {
  int height = 0;
  int spacing = 1;                            // blank columns between glyphs
  std::map<char32_t, IndexedImage> glyphs;    // 1 = ink
};

Font parse_font(const std::string& text, const std::string& name);
Font read_font(const std::filesystem::path& path);

std::u32string decode_utf8(const std::string& text, const std::string& where);
// The text set in one line, 1 where there is ink; unknown characters are errors.
// `spacing` < 0 takes the font's own.
IndexedImage set_text(const Font& font, const std::u32string& text, const std::string& where, int spacing = -1);

// Pixel-art enlargement of a two-colour mask that rounds the staircases of
// diagonals (the EPX/AdvMAME family): factors 1, 2, 3, 4, 6 and 8.
IndexedImage smooth_scaled(const IndexedImage& mask, int factor);

}  // namespace kelpo::art
