/*
 * Parses a text description of a pixel font, sets strings in it as one-line ink masks, and
 * enlarges such masks with rounded diagonals. parse_font builds the glyph map, which set_text then
 * looks up by code point; decode_utf8 supplies the code points that name the glyphs. smooth_scaled
 * works on any mask and chains the 2x and 3x steps. Bad input is thrown as ArtError, with the
 * place in the font where there is one.
 */
#include "font.h"
#include "platform/read_file.h"

#include "platform/decimal.h"
#include "platform/words.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace kelpo::art {

namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  // Empty lines are not skipped here: parse_font derives its line numbers and the position of
  // glyph rows from the index.
  for (std::string_view line : split_at(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

IndexedImage scale2x(const IndexedImage& in) {
  IndexedImage out(in.width * 2, in.height * 2);
  // Outside the image counts as paper, so ink at the border is rounded like ink inside.
  auto px = [&](int x, int y) { return in.contains(x, y) ? in.at(x, y) : std::uint8_t{0}; };
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      const std::uint8_t p = px(x, y), a = px(x, y - 1), b = px(x + 1, y), c = px(x - 1, y), d = px(x, y + 1);
      // Each quarter takes the colour of its two adjacent neighbours when they agree and the other
      // two do not continue them. A paper pixel with ink above and to the left (a = c = 1, b = d =
      // 0) gets ink in its top left quarter only.
      out.set(2 * x, 2 * y, (c == a && c != d && a != b) ? a : p);
      out.set(2 * x + 1, 2 * y, (a == b && a != c && b != d) ? b : p);
      out.set(2 * x, 2 * y + 1, (d == c && d != b && c != a) ? c : p);
      out.set(2 * x + 1, 2 * y + 1, (b == d && b != a && d != c) ? d : p);
    }
  return out;
}

IndexedImage scale3x(const IndexedImage& in) {
  IndexedImage out(in.width * 3, in.height * 3);
  auto px = [&](int x, int y) { return in.contains(x, y) ? in.at(x, y) : std::uint8_t{0}; };
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      const std::uint8_t a = px(x - 1, y - 1), b = px(x, y - 1), c = px(x + 1, y - 1);
      const std::uint8_t d = px(x - 1, y), e = px(x, y), f = px(x + 1, y);
      const std::uint8_t g = px(x - 1, y + 1), h = px(x, y + 1), i = px(x + 1, y + 1);
      std::uint8_t o[9];
      // When opposite neighbours are equal, as along a straight stroke, the pixel becomes a plain
      // 3x3 block. Otherwise corners take the colour of two agreeing neighbours, and the middles
      // of the sides follow only if a diagonal neighbour differs from e.
      if (b != h && d != f) {
        o[0] = d == b ? d : e;
        o[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
        o[2] = b == f ? f : e;
        o[3] = (d == b && e != g) || (d == h && e != a) ? d : e;
        o[4] = e;
        o[5] = (b == f && e != i) || (h == f && e != c) ? f : e;
        o[6] = d == h ? d : e;
        o[7] = (d == h && e != i) || (h == f && e != g) ? h : e;
        o[8] = h == f ? f : e;
      } else {
        for (std::uint8_t& v : o) v = e;
      }
      for (int k = 0; k < 9; ++k) out.set(3 * x + k % 3, 3 * y + k / 3, o[k]);
    }
  return out;
}

}  // namespace

std::u32string decode_utf8(const std::string& text, const std::string& where) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot start a
    // character. The test for -1 must come first below, before the cast to an unsigned type.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
      throw ArtError(where + ": text is not valid UTF-8");
    // The mask keeps the lead byte's payload: 1Fh, 0Fh or 07h for 1, 2 or 3 further bytes. C3h A9h
    // gives 3, then 3 << 6 | 29h = E9h.
    char32_t code = extra == 0 ? c : static_cast<char32_t>(c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((cont >> 6) != 2) throw ArtError(where + ": text is not valid UTF-8");
      code = code << 6 | (cont & 0x3F);
    }
    out.push_back(code);
    i += 1 + static_cast<std::size_t>(extra);
  }
  return out;
}

Font parse_font(const std::string& text, const std::string& name) {
  const std::vector<std::string> lines = split_lines(text);
  Font font;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = name + ":" + std::to_string(n + 1);
    // Glyph rows may start with '#' too; they are not taken for comments because the glyph branch
    // steps over them.
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> fields = split_words(line);
    const std::string word(fields.empty() ? "" : fields[0]);
    const std::string arg(fields.size() < 2 ? "" : fields[1]);
    if (word == "height" || word == "spacing") {
      // An argument that is no number becomes -1, which is below both minimums and so is refused
      // by the same test.
      const int value = parse_whole<int>(arg).value_or(-1);
      if (value < (word == "height" ? 1 : 0) || value > 64) throw ArtError(where + ": bad " + word);
      (word == "height" ? font.height : font.spacing) = value;
    } else if (word == "glyph") {
      // Height 0 can only mean "not given yet", since the line itself accepts 1 to 64.
      if (font.height == 0) throw ArtError(where + ": \"height\" must come before the first glyph");
      const std::u32string chars = arg == "space" ? U" " : decode_utf8(arg, where);
      if (chars.size() != 1) throw ArtError(where + ": a glyph is named by one character or \"space\"");
      // The rows are lines n + 1 to n + height, so the last index must exist: a glyph at index 3
      // with height 8 needs at least 12 lines.
      if (n + static_cast<std::size_t>(font.height) >= lines.size())
        throw ArtError(where + ": glyph needs " + std::to_string(font.height) + " rows");
      const int width = static_cast<int>(lines[n + 1].size());
      IndexedImage glyph(width, font.height);
      for (int y = 0; y < font.height; ++y) {
        const std::string& row = lines[n + 1 + static_cast<std::size_t>(y)];
        const std::string row_where = name + ":" + std::to_string(n + 2 + static_cast<std::size_t>(y));
        if (static_cast<int>(row.size()) != width || width == 0)
          throw ArtError(row_where + ": glyph rows must all be " + std::to_string(width) + " wide");
        for (int x = 0; x < width; ++x) {
          const char c = row[static_cast<std::size_t>(x)];
          if (c != '#' && c != '.') throw ArtError(row_where + ": glyph rows hold only '#' and '.'");
          glyph.set(x, y, c == '#' ? 1 : 0);
        }
      }
      // emplace does not replace an existing entry, so a second definition is an error rather than
      // an override.
      if (!font.glyphs.emplace(chars[0], glyph).second) throw ArtError(where + ": glyph defined twice");
      // Moves to the last row; the loop's own increment then reaches the line after the glyph.
      n += static_cast<std::size_t>(font.height);
    } else {
      throw ArtError(where + ": unknown line \"" + word + "\"");
    }
  }
  if (font.glyphs.empty()) throw ArtError(name + ": the font has no glyphs");
  return font;
}

Font read_font(const std::filesystem::path& path) {
  return parse_font(read_file_text(path, image_limit), path.string());
}

IndexedImage set_text(const Font& font, const std::u32string& text, const std::string& where, int spacing) {
  if (spacing < 0) spacing = font.spacing;
  int width = 0;
  // The first pass finds every glyph and adds up the width, so the drawing pass below cannot miss
  // one. Spacing goes between glyphs only: widths 5, 3 and 5 with spacing 1 make 15.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto glyph = font.glyphs.find(text[i]);
    if (glyph == font.glyphs.end()) {
      std::string shown = text[i] < 0x80 ? std::string(1, static_cast<char>(text[i]))
                                         : "U+" + std::to_string(static_cast<unsigned>(text[i]));
      throw ArtError(where + ": the font has no glyph for '" + shown + "'");
    }
    width += glyph->second.width + (i + 1 < text.size() ? spacing : 0);
  }
  // Empty text still gives an image, one column wide.
  IndexedImage line(std::max(width, 1), font.height);
  int x = 0;
  for (char32_t c : text) {
    const IndexedImage& glyph = font.glyphs.at(c);
    blit(line, glyph, x, 0, 0);
    x += glyph.width + spacing;
  }
  return line;
}

IndexedImage smooth_scaled(const IndexedImage& mask, int factor) {
  switch (factor) {
    case 1: return mask;
    case 2: return scale2x(mask);
    case 3: return scale3x(mask);
    case 4: return scale2x(scale2x(mask));
    // Factors multiply along the chain: a 10x8 mask becomes 30x24, then 60x48. Each step rounds
    // the result of the one before.
    case 6: return scale2x(scale3x(mask));
    case 8: return scale2x(scale2x(scale2x(mask)));
    default: throw ArtError("smooth scaling by " + std::to_string(factor) + " (1, 2, 3, 4, 6 or 8)");
  }
}

}  // namespace kelpo::art
