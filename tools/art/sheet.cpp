/*
 * Composes one labelled RGB image from a run directory. The images are first read into four rows
 * of items, then one pass over the rows measures the sheet and a second pass draws it, with the
 * palette grid at the bottom. The items point at two colour tables local to the drawing function,
 * so they must not outlive it. Both passes compute column widths and row heights by the same
 * formulas and have to stay in step, since pixels outside the sheet are dropped silently.
 */
#include "sheet.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bmp.h"
#include "game/game.h"
#include "host/data_path.h"
#include "bsv.h"
#include "roles.h"

namespace kelpo::art {

namespace {

namespace fs = std::filesystem;

const Rgb8 paper{40, 44, 56};
const Rgb8 frame{90, 96, 112};
const Rgb8 ink{230, 232, 240};
const Rgb8 dim{150, 156, 170};

struct Item {
  std::string label;
  std::string note;
  IndexedImage image;
  const Palette* colours;  // shown through the game's DAC levels
  int zoom;
  int repeat_x = 1;  // tiles are also shown side by side, to see their seams
  int repeat_y = 1;
};

void write_label(RgbImage& sheet, const Font& font, const std::string& text, int x, int y, Rgb8 colour) {
  const IndexedImage mask = set_text(font, decode_utf8(text, "label"), "label");
  for (int j = 0; j < mask.height; ++j)
    for (int i = 0; i < mask.width; ++i)
      if (mask.at(i, j)) sheet.set(x + i, y + j, colour);
}

int label_width(const Font& font, const std::string& text) {
  return set_text(font, decode_utf8(text, "label"), "label").width;
}

}  // namespace

RgbImage contact_sheet(const fs::path& run, const Font& font) {
  const Palette palette = read_palette(run / host_path(palette_file));
  std::optional<BmpPicture> picture;
  // The picture file is optional: without it the last row stays empty and picture_table is not
  // used.
  if (const fs::path picture_path = run / host_path(picture_file); fs::exists(picture_path))
    picture = decode_bmp(read_file_bytes(picture_path), picture_path.string());
  // The viewer takes the table's components / 4; on the 0..255 scale that is what shows.
  Palette picture_table{};
  if (picture)
    for (std::size_t i = 0; i < 256; ++i) {
      const Rgb8 c = picture->colour_table[i];
      // Division by 4 cuts a component to 0..63, and adding 31, about half of 63, rounds the
      // scaling back to 0..255: 128 gives 32 and then 130, and 252 to 255 all give 255.
      auto six = [](int v) { return static_cast<std::uint8_t>((v / 4 * 255 + 31) / 63); };
      picture_table[i] = {six(c.r), six(c.g), six(c.b)};
    }

  std::vector<std::vector<Item>> rows(4);
  for (const ArtRole& role : art_roles()) {
    const fs::path file = run / "tiles" / (std::string(role.stem) + ".bsv");
    IndexedImage image = read_bsv(file);
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    const std::string folder = role.folder;
    const bool tile = folder == "tiles";
    const bool cursor = std::string(role.stem) == "select";
    // Row 0 takes the pictures and the cursor, row 1 the tiles, row 2 the hero's sprites; row 3 is
    // left for the picture file.
    const std::size_t row = tile ? 1 : folder == "sprites" && !cursor ? 2 : 0;
    Item item{std::string(role.stem) + ".bsv", size, image, &palette, folder == "pictures" ? 2 : 4};
    if (tile) {
      // Drops the five characters of "tile ", so decore with "tile 1" is labelled "decore 1"; the
      // text of a tile role has to start that way.
      item.label = std::string(role.stem) + " " + std::string(role.shows).substr(5);
      item.repeat_x = 2;
      item.repeat_y = 2;
      item.zoom = 2;
    }
    if (cursor) item.zoom = 4;
    rows[row].push_back(item);
  }
  std::stable_sort(rows[2].begin(), rows[2].end(), [](const Item& a, const Item& b) {
    auto order = [](const std::string& l) { return l[0] == 'r' ? 1 : 0; };  // right-facing poses first
    return order(a.label) < order(b.label);
  });
  if (picture) rows[3].push_back({"kelpon.bmp", std::to_string(picture->image.width) + "x" +
                                                    std::to_string(picture->image.height),
                                  picture->image, &picture_table, 2});

  const int gap = 12, swatch = 14;
  const int line = font.height + 3;
  // Lay the rows out first to learn the sheet's size.
  int width = 0, height = gap;
  for (const auto& row : rows) {
    int w = gap, h = 0;
    for (const Item& item : row) {
      const int iw = item.image.width * item.repeat_x * item.zoom;
      // A column is as wide as its widest part: the image with a one-pixel frame on both sides,
      // the label or the note.
      w += std::max({iw + 2, label_width(font, item.label), label_width(font, item.note)}) + gap;
      h = std::max(h, item.image.height * item.repeat_y * item.zoom + 2 + 2 * line);
    }
    width = std::max(width, w);
    height += h + gap;
  }
  const int palette_top = height + line;
  width = std::max(width, gap + 16 * swatch + 40 + gap);
  height = palette_top + 16 * swatch + gap;

  RgbImage sheet(width, height, paper);
  int y = gap;
  for (const auto& row : rows) {
    int x = gap, h = 0;
    for (const Item& item : row) {
      write_label(sheet, font, item.label, x, y, ink);
      write_label(sheet, font, item.note, x, y + line, dim);
      const int top = y + 2 * line;
      const int iw = item.image.width * item.repeat_x * item.zoom, ih = item.image.height * item.repeat_y * item.zoom;
      for (int j = -1; j <= ih; ++j)
        for (int i = -1; i <= iw; ++i) {
          if (i < 0 || j < 0 || i == iw || j == ih) {
            sheet.set(x + 1 + i, top + 1 + j, frame);
            continue;
          }
          // Dividing by the zoom enlarges each pixel and the remainder repeats the image: in a
          // 20-pixel tile at zoom 2, column 50 becomes 25 and then pixel 5 of the second copy.
          const int px = (i / item.zoom) % item.image.width, py = (j / item.zoom) % item.image.height;
          sheet.set(x + 1 + i, top + 1 + j, shown_colour((*item.colours)[item.image.at(px, py)]));
        }
      x += std::max({iw + 2, label_width(font, item.label), label_width(font, item.note)}) + gap;
      h = std::max(h, ih + 2 + 2 * line);
    }
    y += h + gap;
  }
  write_label(sheet, font, "palettes/kelpo.pal", gap, palette_top - line, ink);
  for (int i = 0; i < 256; ++i) {
    const int sx = gap + 40 + (i % 16) * swatch, sy = palette_top + (i / 16) * swatch;
    if (i % 16 == 0) write_label(sheet, font, std::to_string(i), gap, sy + (swatch - font.height) / 2, dim);
    // A swatch is painted 13 pixels wide and high in its 14-pixel cell, so a line of paper
    // separates the colours.
    for (int j = 0; j < swatch - 1; ++j)
      for (int k = 0; k < swatch - 1; ++k) sheet.set(sx + k, sy + j, shown_colour(palette[static_cast<std::size_t>(i)]));
  }
  return sheet;
}

}  // namespace kelpo::art
