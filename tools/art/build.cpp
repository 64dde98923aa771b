/*
 * Renders the game's images from the asset tree, checks them and writes the directory the game
 * reads. build_art loads the palette and font first because the image sources are drawn with them,
 * then asks SourceFinder for each role's image by name and settles the picture and its colour
 * table last. SourceFinder can call itself when one source refers to another, and it keeps each
 * finished image for reuse. Any broken rule throws ArtError, so build_art returns only art that
 * passed its checks, ready for write_run_dir.
 */
#include "build.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bmp.h"
#include "game/game.h"
#include "host/data_path.h"
#include "bsv.h"
#include "font.h"
#include "picture.h"
#include "pixel_grid.h"
#include "png_io.h"
#include "roles.h"

namespace kelpo::art {

namespace {

namespace fs = std::filesystem;

// Finds, renders and remembers images by name. The palette and font are borrowed from build_art's
// locals, so a finder must not outlive them.
struct SourceFinder {
  fs::path assets;
  const Palette* palette = nullptr;
  const Font* font = nullptr;
  // Finished images by name: one that several sources refer to is rendered once.
  std::map<std::string, IndexedImage> done;
  // Names whose rendering has begun but not finished, which is the chain of references now being
  // followed.
  std::set<std::string> in_progress;

  // Tries all nine folder and extension pairs and insists on exactly one hit, so a forgotten older
  // source cannot silently win over a newer one.
  fs::path source_of(const std::string& name) const {
    std::vector<fs::path> found;
    for (const char* folder : {"sprites", "tiles", "pictures"})
      for (const char* ext : {".txt", ".png", ".pic"}) {
        const fs::path candidate = assets / folder / (name + ext);
        if (fs::exists(candidate)) found.push_back(candidate);
      }
    if (found.empty()) throw ArtError(name + ": no source (sprites/, tiles/ or pictures/" + name + ".txt, .png or .pic)");
    if (found.size() > 1)
      throw ArtError(name + ": two sources, " + found[0].string() + " and " + found[1].string() + "; keep one");
    return found[0];
  }

  IndexedImage image(const std::string& name) {
    if (const auto it = done.find(name); it != done.end()) return it->second;
    // The insert fails when the name is already being rendered. If a refers to b and b to a, the
    // third call, again for a, throws here instead of recursing without end.
    if (!in_progress.insert(name).second) throw ArtError(name + ": its source refers back to itself");
    const fs::path source = source_of(name);
    IndexedImage result;
    // References inside a source come back through image(), so they share the same cache and the
    // same check for cycles.
    const SpriteLookup lookup = [this](const std::string& other) { return image(other); };
    if (source.extension() == ".txt") {
      result = read_pixel_grid(source, lookup);
    } else if (source.extension() == ".png") {
      result = read_png(source, palette).image;
    } else {
      result = render_picture(source, PictureContext{font, lookup});
    }
    in_progress.erase(name);
    done[name] = result;
    return result;
  }
};

}  // namespace

// Stems other than the two jumping poses pass unchecked. For solim2 the column is the last one: in
// an image 16 wide, column 15.
void check_jump_trail(const ArtRole& role, const IndexedImage& image) {
  const std::string stem = role.stem;
  if (stem != "solim" && stem != "solim2") return;
  // A sideways jump draws the image at the end of its first half and starts
  // the second one pixel further on without erasing it: the column on the
  // trailing side stays on the screen.
  const int column = stem == "solim" ? 0 : image.width - 1;
  for (int y = 0; y < image.height; ++y)
    if (image.at(column, y) != 0)
      throw ArtError(stem + ".bsv: pixel (" + std::to_string(column) + ", " + std::to_string(y) +
                     ") must be colour 0: a sideways jump leaves column " + std::to_string(column) +
                     " of the jumping image behind on the screen");
}

// Goes through dac_level so that dividing by 4 loses nothing: 200 becomes level 49, is stored as
// 196, and 196 / 4 is 49 again. The largest level, 63, gives 252, which still fits a byte.
Palette picture_table_for(const Palette& palette) {
  Palette table{};
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb8 c = palette[i];
    table[i] = {static_cast<std::uint8_t>(4 * dac_level(c.r)), static_cast<std::uint8_t>(4 * dac_level(c.g)),
                static_cast<std::uint8_t>(4 * dac_level(c.b))};
  }
  return table;
}

BuiltArt build_art(const fs::path& assets) {
  BuiltArt art;
  art.palette = read_palette(assets / "palettes" / "kelpo.pal");
  if (art.palette[0] != Rgb8{0, 0, 0})
    throw ArtError((assets / "palettes" / "kelpo.pal").string() + ": colour 0 must be black, the stage background");
  const Font font = read_font(assets / "font" / "kelpo.font");
  SourceFinder finder{assets, &art.palette, &font, {}, {}};
  // Slot k of art.images belongs to role k. The checks and write_run_dir pair them by this index,
  // so the order must stay the same everywhere.
  for (std::size_t k = 0; k < art_roles().size(); ++k) {
    const ArtRole& role = art_roles()[k];
    art.images[k] = finder.image(role.stem);
    check_fits(role, art.images[k]);
    check_jump_trail(role, art.images[k]);
  }

  // A PNG picture is read here and not through the finder, because the finder returns only the
  // image and would drop the PNG's own colour table. This path also bypasses source_of, hence the
  // separate test for a .pic beside it.
  const fs::path png = assets / "pictures" / "kelpon.png";
  if (fs::exists(png)) {
    if (fs::exists(assets / "pictures" / "kelpon.pic"))
      throw ArtError("kelpon: two sources, pictures/kelpon.png and pictures/kelpon.pic; keep one");
    const PngPicture drawn = read_picture_png(png, art.palette);
    art.picture = drawn.image;
    // An indexed PNG brings its own colours; an RGB one was matched to the palette.
    art.picture_colours = drawn.colours ? *drawn.colours : picture_table_for(art.palette);
  } else {
    art.picture = finder.image("kelpon");
    art.picture_colours = picture_table_for(art.palette);
  }
  if (art.picture.width > picture_max_width || art.picture.height > picture_max_height)
    throw ArtError("kelpon.bmp: is " + std::to_string(art.picture.width) + "x" + std::to_string(art.picture.height) +
                   ", larger than the " + std::to_string(picture_max_width) + "x" + std::to_string(picture_max_height) +
                   " that shows at (50, 0)");
  // Needs the images, the palette and the picture's colours, so it runs once all three are set.
  check_picture_colours(art);
  return art;
}

// Notes for each colour index the first image that uses it, then compares only the used indexes,
// on the DAC's scale. Equal levels pass: a palette component of 128 is level 32, so a picture
// component of 131 (131 / 4 = 32) is accepted and 132 (33) throws.
void check_picture_colours(const BuiltArt& art) {
  std::array<const char*, 256> user{};
  for (std::size_t k = 0; k < art.images.size(); ++k)
    for (std::uint8_t index : art.images[k].pixels)
      if (user[index] == nullptr) user[index] = art_roles()[k].stem;
  for (std::size_t i = 0; i < 256; ++i) {
    if (user[i] == nullptr) continue;
    const Rgb8 shown = art.picture_colours[i];
    const Rgb8 game = art.palette[i];
    const int picture[3] = {shown.r / 4, shown.g / 4, shown.b / 4};
    const int own[3] = {dac_level(game.r), dac_level(game.g), dac_level(game.b)};
    for (int k = 0; k < 3; ++k)
      if (picture[k] > own[k])
        throw ArtError("kelpon.bmp: colour " + std::to_string(i) + " (" + std::to_string(shown.r) + " " +
                       std::to_string(shown.g) + " " + std::to_string(shown.b) +
                       ") is brighter than the game's, and " + user[i] +
                       ".bsv uses it: after the picture the game would keep the brighter colour");
  }
}

// Creates the three directories before writing into them. The picture and palette paths come from
// the game's own constants through host_path, so they follow the names the game opens.
void write_run_dir(const BuiltArt& art, const fs::path& run) {
  const fs::path picture = run / host_path(picture_file);
  const fs::path palette = run / host_path(palette_file);
  fs::create_directories(run / "tiles");
  fs::create_directories(picture.parent_path());
  fs::create_directories(palette.parent_path());
  for (std::size_t k = 0; k < art.images.size(); ++k)
    write_bsv(run / "tiles" / (std::string(art_roles()[k].stem) + ".bsv"), art.images[k]);
  write_file_bytes(picture, encode_bmp(art.picture, art.picture_colours));
  write_palette(palette, art.palette);
}

}  // namespace kelpo::art
