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

namespace {

constexpr int gap = 12;
constexpr int swatch = 14;

// The picture's own colour table as the viewer shows it: it takes the
// table's components / 4; on the 0..255 scale that is what shows.
Palette shown_picture_table(const BmpPicture& picture) {
  Palette table{};
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb8 c = picture.colour_table[i];
    auto six = [](int v) { return static_cast<std::uint8_t>((v / 4 * 255 + 31) / 63); };
    table[i] = {six(c.r), six(c.g), six(c.b)};
  }
  return table;
}

// The images in their rows: the pictures and the cursor, the tiles (two by
// two, to see their seams), the sprites (right-facing poses first), and
// kelpon.bmp when there is one.
std::vector<std::vector<Item>> sheet_rows(const fs::path& run, const Palette& palette,
                                          const std::optional<BmpPicture>& picture, const Palette& picture_table) {
  std::vector<std::vector<Item>> rows(4);
  for (const ArtRole& role : art_roles()) {
    const fs::path file = run / "tiles" / (std::string(role.stem) + ".bsv");
    IndexedImage image = read_bsv(file);
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    const std::string folder = role.folder;
    const bool tile = folder == "tiles";
    const bool cursor = std::string(role.stem) == "select";
    const std::size_t row = tile ? 1 : folder == "sprites" && !cursor ? 2 : 0;
    Item item{std::string(role.stem) + ".bsv", size, image, &palette, folder == "pictures" ? 2 : 4};
    if (tile) {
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
  return rows;
}

int line_height(const Font& font) { return font.height + 3; }
int shown_width(const Item& item) { return item.image.width * item.repeat_x * item.zoom; }
int shown_height(const Item& item) { return item.image.height * item.repeat_y * item.zoom; }
// An item's room across: its framed image or its labels, whichever is wider.
int item_width(const Font& font, const Item& item) {
  return std::max({shown_width(item) + 2, label_width(font, item.label), label_width(font, item.note)});
}
int item_height(const Font& font, const Item& item) { return shown_height(item) + 2 + 2 * line_height(font); }

// Its labels, then the image in a frame, its top left corner at x, y.
void draw_item(RgbImage& sheet, const Font& font, const Item& item, int x, int y) {
  const int line = line_height(font);
  write_label(sheet, font, item.label, x, y, ink);
  write_label(sheet, font, item.note, x, y + line, dim);
  const int top = y + 2 * line;
  const int iw = shown_width(item), ih = shown_height(item);
  for (int j = -1; j <= ih; ++j)
    for (int i = -1; i <= iw; ++i) {
      if (i < 0 || j < 0 || i == iw || j == ih) {
        sheet.set(x + 1 + i, top + 1 + j, frame);
        continue;
      }
      const int px = (i / item.zoom) % item.image.width, py = (j / item.zoom) % item.image.height;
      sheet.set(x + 1 + i, top + 1 + j, shown_colour((*item.colours)[item.image.at(px, py)]));
    }
}

// The 256 colours, sixteen a row, each row numbered, below top.
void draw_palette(RgbImage& sheet, const Font& font, const Palette& palette, int top) {
  write_label(sheet, font, "palettes/kelpo.pal", gap, top - line_height(font), ink);
  for (int i = 0; i < 256; ++i) {
    const int sx = gap + 40 + (i % 16) * swatch, sy = top + (i / 16) * swatch;
    if (i % 16 == 0) write_label(sheet, font, std::to_string(i), gap, sy + (swatch - font.height) / 2, dim);
    for (int j = 0; j < swatch - 1; ++j)
      for (int k = 0; k < swatch - 1; ++k) sheet.set(sx + k, sy + j, shown_colour(palette[static_cast<std::size_t>(i)]));
  }
}

}  // namespace

RgbImage contact_sheet(const fs::path& run, const Font& font) {
  const Palette palette = read_palette(run / host_path(palette_file));
  std::optional<BmpPicture> picture;
  if (const fs::path picture_path = run / host_path(picture_file); fs::exists(picture_path))
    picture = decode_bmp(read_file_bytes(picture_path), picture_path.string());
  const Palette picture_table = picture ? shown_picture_table(*picture) : Palette{};
  const std::vector<std::vector<Item>> rows = sheet_rows(run, palette, picture, picture_table);

  // Lay the rows out first to learn the sheet's size.
  int width = 0, height = gap;
  for (const auto& row : rows) {
    int w = gap, h = 0;
    for (const Item& item : row) {
      w += item_width(font, item) + gap;
      h = std::max(h, item_height(font, item));
    }
    width = std::max(width, w);
    height += h + gap;
  }
  const int palette_top = height + line_height(font);
  width = std::max(width, gap + 16 * swatch + 40 + gap);
  height = palette_top + 16 * swatch + gap;

  RgbImage sheet(width, height, paper);
  int y = gap;
  for (const auto& row : rows) {
    int x = gap, h = 0;
    for (const Item& item : row) {
      draw_item(sheet, font, item, x, y);
      x += item_width(font, item) + gap;
      h = std::max(h, item_height(font, item));
    }
    y += h + gap;
  }
  draw_palette(sheet, font, palette, palette_top);
  return sheet;
}

}  // namespace kelpo::art
