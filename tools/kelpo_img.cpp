// kelpo-img: image files to PNG and back, and a contact sheet of the art.
#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "art/bmp.h"
#include "art/builtin_font.h"
#include "art/bsv.h"
#include "art/build.h"
#include "art/font.h"
#include "art/png_io.h"
#include "art/roles.h"
#include "art/sheet.h"
#include "platform/safe_text.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo::art;

const char* const usage =
    "usage: kelpo-img to-png IMAGE.bsv|kelpon.bmp OUT.png [--palette FILE.pal]\n"
    "       kelpo-img from-png IN.png OUT.bsv|OUT.bmp [--palette FILE.pal] [--nearest]\n"
    "       kelpo-img sheet RUNDIR OUT.png\n"
    "       kelpo-img --help\n";

const char* const help =
    "\n"
    "to-png    writes an indexed PNG with the game's 256 colours; edit it in any\n"
    "          paint program that keeps the palette. The picture file (.bmp)\n"
    "          keeps its own colours.\n"
    "from-png  writes an image file (OUT.bsv) or the picture file (OUT.bmp, with\n"
    "          the game's colours as its colour table). Every pixel, an indexed PNG's\n"
    "          too, is matched by its colour to the palette (as in the palette file\n"
    "          or as the game shows it); colours not in the palette are refused and\n"
    "          listed, unless --nearest gives each the nearest palette colour. A fully\n"
    "          transparent pixel is colour 0. When OUT is one of the game's 24 image\n"
    "          file names, the image must fit that role; a picture must fit 270x200.\n"
    "sheet     draws the 24 images of RUNDIR/tiles, the picture kelpon.bmp and the\n"
    "          palette into one labelled PNG.\n"
    "\n"
    "Without --palette, the palette is RUNDIR/palettes/kelpo.pal for an image in\n"
    "RUNDIR/tiles, else palettes/kelpo.pal in the current directory.\n"
    "Exit status: 0 done, 1 error, 2 bad usage.\n";

struct Usage {
  std::string what;
};

std::optional<fs::path> default_palette(const fs::path& image) {
  const fs::path beside = fs::absolute(image).parent_path().parent_path() / "palettes" / "kelpo.pal";
  if (fs::exists(beside)) return beside;
  if (fs::exists("palettes/kelpo.pal")) return fs::path("palettes/kelpo.pal");
  return std::nullopt;
}

void report_moved(const std::string& file, const PngPicture& png) {
  if (png.moved_pixels > 0) {
    std::printf("%s: %ld pixel%s given the nearest palette colour\n", kelpo::printable(file).c_str(), png.moved_pixels,
                png.moved_pixels == 1 ? "" : "s");
  }
}

// The 24 image files the picture's colours must spare: in the picture's own
// folder (RUNDIR/tiles), else in the run directory of the palette.
std::optional<std::array<IndexedImage, 24>> images_for(const fs::path& picture, const fs::path& palette) {
  for (const fs::path& tiles : {fs::absolute(picture).parent_path(), fs::absolute(palette).parent_path().parent_path() / "tiles"}) {
    std::array<IndexedImage, 24> images;
    bool all = true;
    for (std::size_t k = 0; k < images.size() && all; ++k) {
      const fs::path file = tiles / (std::string(art_roles()[k].stem) + ".bsv");
      all = fs::exists(file);
      if (all) images[k] = read_bsv(file);
    }
    if (all) return images;
  }
  return std::nullopt;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw Usage{"no command"};
  const std::string& command = args[0];
  std::vector<std::string> files;
  std::optional<fs::path> palette_file;
  bool nearest = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--nearest") {
      nearest = true;
    } else if (args[i] == "--palette") {
      if (i + 1 == args.size()) throw Usage{"--palette needs a file"};
      palette_file = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      throw Usage{"unknown option " + args[i]};
    } else {
      files.push_back(args[i]);
    }
  }
  if (command != "to-png" && command != "from-png" && command != "sheet") throw Usage{"unknown command " + command};
  if (files.size() != 2) throw Usage{command + " takes two files"};
  if (command == "sheet") {
    if (palette_file) throw Usage{"sheet uses RUNDIR/palettes/kelpo.pal"};
    const Font font = parse_font(builtin_font_text(), "built-in font");
    write_rgb_png(files[1], contact_sheet(files[0], font));
    return 0;
  }
  if (nearest && command != "from-png") throw Usage{"--nearest is for from-png"};
  const bool palette_given = palette_file.has_value();
  if (!palette_file) palette_file = default_palette(files[0]);
  if (command == "to-png" && fs::path(files[0]).extension() == ".bmp") {
    // The picture file carries its own colours.
    const BmpPicture picture = decode_bmp(read_file_bytes(files[0]), files[0]);
    write_indexed_png(files[1], picture.image, picture.colour_table);
    return 0;
  }
  if (command == "to-png") {
    if (!palette_file) throw ArtError(files[0] + ": no palette found; give one with --palette");
    const IndexedImage image = read_bsv(files[0]);
    write_indexed_png(files[1], image, read_palette(*palette_file));
    return 0;
  }
  const fs::path out = files[1];
  std::string kind = out.extension().string();
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (kind != ".bsv" && kind != ".bmp") {
    throw Usage{"from-png writes OUT.bsv (an image file) or OUT.bmp (the picture file), not " + out.string()};
  }
  // An image bound for RUNDIR/tiles takes RUNDIR's palette.
  if (const auto beside_out = default_palette(out); !palette_given && beside_out) palette_file = beside_out;
  if (!palette_file) throw ArtError(files[0] + ": no palette found to match its colours; give one with --palette");
  const Palette palette = read_palette(*palette_file);
  if (kind == ".bmp") {
    const PngPicture png = read_picture_png(files[0], palette, nearest);
    report_moved(files[0], png);
    const IndexedImage& image = png.image;
    if (image.width > picture_max_width || image.height > picture_max_height) {
      throw ArtError(out.string() + ": the picture is " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + ", larger than the " + std::to_string(picture_max_width) + "x" +
                     std::to_string(picture_max_height) + " that shows at (50, 0)");
    }
    BuiltArt art;
    art.palette = palette;
    art.picture = image;
    // An RGB PNG was matched to the palette and shows exactly its colours;
    // an indexed one keeps its own, which must spare the colours the images use.
    art.picture_colours = png.colours ? *png.colours : picture_table_for(palette);
    if (png.colours) {
      const auto images = images_for(out, *palette_file);
      if (!images) {
        throw ArtError(out.string() + ": no tiles/*.bsv found beside it or beside the palette, so its own colours "
                       "cannot be checked against those the images use; give --palette RUNDIR/palettes/kelpo.pal");
      }
      art.images = *images;
      check_picture_colours(art);
    }
    write_file_bytes(out, encode_bmp(art.picture, art.picture_colours));
    return 0;
  }
  const PngPicture png = read_png(files[0], &palette, nearest);
  report_moved(files[0], png);
  const IndexedImage& image = png.image;
  if (const ArtRole* role = find_role(out.stem().string()); role != nullptr) check_fits(*role, image);
  write_bsv(out, image);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("%s%s", usage, help);
    return 0;
  }
  try {
    return run(args);
  } catch (const Usage& u) {
    std::fprintf(stderr, "kelpo-img: %s\n%s", kelpo::printable(u.what).c_str(), usage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelpo-img: %s\n", kelpo::printable(e.what()).c_str());
    return 1;
  }
}
