// kelpo-img: image files to PNG and back, and a contact sheet of the art.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "art/bmp.h"
#include "art/builtin_font.h"
#include "art/bsv.h"
#include "art/font.h"
#include "art/png_io.h"
#include "art/roles.h"
#include "art/sheet.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo::art;

const char* const usage =
    "usage: kelpo-img to-png IMAGE.bsv|kelpon.bmp OUT.png [--palette FILE.pal]\n"
    "       kelpo-img from-png IN.png OUT.bsv [--palette FILE.pal]\n"
    "       kelpo-img sheet RUNDIR OUT.png\n"
    "       kelpo-img --help\n";

const char* const help =
    "\n"
    "to-png    writes an indexed PNG with the game's 256 colours; edit it in any\n"
    "          paint program that keeps the palette. The picture file (.bmp)\n"
    "          keeps its own colours.\n"
    "from-png  writes an image file: an indexed PNG keeps its indexes; an RGB PNG\n"
    "          must use only palette colours (as in the palette file or as the game\n"
    "          shows them); a fully transparent pixel is colour 0. When OUT is one of\n"
    "          the game's 24 file names, the image must fit that role.\n"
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

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw Usage{"no command"};
  const std::string& command = args[0];
  std::vector<std::string> files;
  std::optional<fs::path> palette_file;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--palette") {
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
  std::optional<Palette> palette;
  if (palette_file) palette = read_palette(*palette_file);
  const IndexedImage image = read_png(files[0], palette ? &*palette : nullptr).image;
  if (const ArtRole* role = find_role(fs::path(files[1]).stem().string());
      role != nullptr && fs::path(files[1]).extension() == ".bsv")
    check_fits(*role, image);
  write_bsv(files[1], image);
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
    std::fprintf(stderr, "kelpo-img: %s\n%s", u.what.c_str(), usage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelpo-img: %s\n", e.what());
    return 1;
  }
}
