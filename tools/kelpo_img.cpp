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
#include "game/game.h"
#include "host/data_path.h"
#include "host/data_search.h"
#include "platform/platform.h"
#include "platform/read_file.h"
#include "platform/safe_text.h"

namespace {

namespace fs = std::filesystem;
using namespace kelpo::art;

// Turns a command line into one conversion of an image file. main hands the arguments to run,
// which gathers the options, settles on a palette where one is needed and carries out the command.
// Bad usage travels up as a thrown Usage and other failures as exceptions, and main turns each
// into a message and an exit status. The table of commands serves the lookup of a name and the
// help text, while the work itself is chosen by name in run, so a new command needs an entry in
// both.
struct Command {
  const char* name;
  const char* usage;
  const char* help;
};

// The order here is the order of the printed help. A usage entry has no newline, because
// usage_text and help_text add it; a help entry ends in its own, because it is appended as it
// stands.
constexpr Command commands[] = {
    {"to-png", "kelpo-img to-png IMAGE.bsv|kelpon.bmp OUT.png [--palette FILE.pal | --data DIR]",
     "to-png    writes an indexed PNG with the game's 256 colours; edit it in any\n"
     "          paint program that keeps the palette. The picture file (.bmp)\n"
     "          keeps its own colours.\n"},
    {"from-png", "kelpo-img from-png IN.png OUT.bsv|OUT.bmp [--palette FILE.pal | --data DIR] [--nearest]",
     "from-png  writes an image file (OUT.bsv) or the picture file (OUT.bmp, with\n"
     "          the game's colours as its colour table). Every pixel, an indexed PNG's\n"
     "          too, is matched by its colour to the palette (as in the palette file\n"
     "          or as the game shows it); colours not in the palette are refused and\n"
     "          listed, unless --nearest gives each the nearest palette colour. A fully\n"
     "          transparent pixel is colour 0. When OUT is one of the game's 24 image\n"
     "          file names, the image must fit that role; a picture must fit 270x200.\n"
     "          A PNG that the PNG library warns about is refused.\n"},
    {"mirror", "kelpo-img mirror IN.bsv OUT.bsv",
     "mirror    writes the left-right mirror of an image file: the left-facing\n"
     "          poses from the right-facing ones (olim.bsv to rolim.bsv, olim2 to\n"
     "          rolim2, tolim to tolim2, solim to solim2).\n"},
    {"sheet", "kelpo-img sheet RUNDIR OUT.png",
     "sheet     draws the 24 images of RUNDIR/tiles, the picture kelpon.bmp and the\n"
     "          palette into one labelled PNG.\n"},
};

const char* const palette_help =
    "\n"
    "--data DIR takes the palette of the game's files in DIR (DIR/palettes/kelpo.pal).\n"
    "Without either, the palette is RUNDIR/palettes/kelpo.pal for an image in\n"
    "RUNDIR/tiles, else that of the game's files as kelpo finds them (the current\n"
    "directory, the program's folder, the installed data).\n";

std::string usage_text() {
  std::string text;
  // Text is empty only on the first turn, so one line gets the "usage: " prefix and the rest seven
  // spaces, the same width.
  for (const Command& command : commands) text += std::string(text.empty() ? "usage: " : "       ") + command.usage + "\n";
  return text + "       kelpo-img COMMAND --help\n       kelpo-img --help\n";
}

// Returns a pointer into the static table, valid for the whole run, or null for an unknown name.
const Command* find_command(const std::string& name) {
  for (const Command& command : commands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

const char* const status_help = "Exit status: 0 done, 1 error, 2 bad usage.\n";

// Null gives the help of every command. Otherwise the pointer must come from find_command, because
// the loop compares addresses and a copied entry would lose its paragraph.
std::string help_text(const Command* only) {
  std::string text = only != nullptr ? std::string("usage: ") + only->usage + "\n\n" : usage_text() + "\n";
  for (const Command& command : commands) {
    if (only == nullptr || only == &command) text += command.help;
  }
  const std::string name = only != nullptr ? only->name : "";
  if (only == nullptr || name == "to-png" || name == "from-png") text += palette_help;
  return text + "\n" + status_help;
}

// Thrown for a command line that cannot be carried out. It is no std::exception, so it needs its
// own handler in main.
struct Usage {
  std::string what;
};

// RUNDIR/palettes/kelpo.pal for a file in RUNDIR/tiles.
std::optional<fs::path> palette_beside(const fs::path& image) {
  // The path is made absolute so that a bare file name has folders to climb: x.bsv in /run/tiles
  // becomes /run/tiles/x.bsv, whose second parent is /run. Only the palette's existence is tested,
  // so one that is there but cannot be read fails later instead of giving way to another.
  const fs::path beside = fs::absolute(image).parent_path().parent_path() / kelpo::host_path(kelpo::palette_file);
  if (fs::exists(beside)) return beside;
  return std::nullopt;
}

// The palette of the game's files, found where kelpo finds them.
std::optional<fs::path> installed_palette() {
  const auto folders = kelpo::data_folders(fs::current_path(), kelpo::program_dir(), kelpo::installed_data_dir());
  const auto data = kelpo::find_data(folders, true);
  // Finding no data is an empty result and no error here, so that each caller can say in its own
  // words what the palette was needed for.
  if (!data) return std::nullopt;
  return kelpo::resolve_dos_path(*data, kelpo::palette_file);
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
  // A folder counts only with all 24 files. The array is new for each folder, so a partial set
  // from the first never mixes with the second.
  for (const fs::path& tiles : {fs::absolute(picture).parent_path(), fs::absolute(palette).parent_path().parent_path() / "tiles"}) {
    std::array<IndexedImage, 24> images;
    bool all = true;
    // The index follows art_roles, so images[k] belongs to role k. The loop stops at the first
    // missing file.
    for (std::size_t k = 0; k < images.size() && all; ++k) {
      const fs::path file = tiles / (std::string(art_roles()[k].stem) + ".bsv");
      all = fs::exists(file);
      if (all) images[k] = read_bsv(file);
    }
    if (all) return images;
  }
  return std::nullopt;
}

// Returns 0 on each normal path; failures leave as exceptions. Options are gathered first and
// judged against the command afterwards, so their order on the line does not matter.
int run(const std::vector<std::string>& args) {
  if (args.empty()) throw Usage{"no command"};
  const std::string& command = args[0];
  const Command* known = find_command(command);
  if (known == nullptr) throw Usage{"unknown command " + command};
  // Help is looked for before the options are read, so to-png --palette --help prints the help
  // instead of taking --help as the palette file.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::printf("%s", help_text(known).c_str());
      return 0;
    }
  }
  std::vector<std::string> files;
  std::optional<fs::path> palette_path;
  std::optional<fs::path> data;
  bool nearest = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--nearest") {
      nearest = true;
    } else if (args[i] == "--palette") {
      if (i + 1 == args.size()) throw Usage{"--palette needs a file"};
      // Stepping i here keeps the value from being read again as an option or a file. When the
      // option is repeated, the last value stands.
      palette_path = args[++i];
    } else if (args[i] == "--data") {
      if (i + 1 == args.size()) throw Usage{"--data needs a folder"};
      data = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      throw Usage{"unknown option " + args[i]};
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) throw Usage{command + " takes two files"};
  if (data && command != "to-png" && command != "from-png") throw Usage{"--data is for to-png and from-png"};
  if (data && palette_path) throw Usage{"--palette and --data do not go together"};
  // From here --data is an ordinary palette path, which is why it cannot be given together with
  // --palette: one would overwrite the other.
  if (data) {
    try {
      palette_path = kelpo::resolve_dos_path(*data, kelpo::palette_file);
    } catch (const kelpo::GameError&) {
      throw ArtError(data->string() + ": no " + kelpo::host_path(kelpo::palette_file) + " in it");
    }
  }
  if (command == "mirror") {
    if (palette_path || nearest) throw Usage{"mirror takes only IN.bsv and OUT.bsv"};
    const IndexedImage image = mirrored(read_bsv(files[0]));
    // Only an output name that is a role's is held to that role's rules. The check comes before
    // the write, so a misfit leaves the output file as it was.
    if (const ArtRole* role = find_role(fs::path(files[1]).stem().string()); role != nullptr) check_fits(*role, image);
    write_bsv(files[1], image);
    return 0;
  }
  if (command == "sheet") {
    if (palette_path) throw Usage{"sheet uses RUNDIR/palettes/kelpo.pal"};
    const Font font = parse_font(builtin_font_text(), "built-in font");
    // The first argument is the run directory here, not an image file.
    write_rgb_png(files[1], contact_sheet(files[0], font));
    return 0;
  }
  if (nearest && command != "from-png") throw Usage{"--nearest is for from-png"};
  // Noted before the next line fills in a guess from the input's place: from-png lets the output's
  // run directory replace that guess, but not a palette the user chose.
  const bool palette_given = palette_path.has_value();
  if (!palette_path) palette_path = palette_beside(files[0]);
  if (command == "to-png" && fs::path(files[0]).extension() == ".bmp") {
    // The picture file carries its own colours.
    const BmpPicture picture = decode_bmp(read_file_bytes(files[0]), files[0]);
    write_indexed_png(files[1], picture.image, picture.colour_table);
    return 0;
  }
  if (command == "to-png") {
    if (!palette_path) palette_path = installed_palette();
    if (!palette_path) throw ArtError(files[0] + ": no palette found; give one with --palette");
    const IndexedImage image = read_bsv(files[0]);
    write_indexed_png(files[1], image, read_palette(*palette_path));
    return 0;
  }
  const fs::path out = files[1];
  std::string kind = out.extension().string();
  // The cast keeps tolower defined for bytes above 127, which a plain char may hold as negative
  // numbers.
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (kind != ".bsv" && kind != ".bmp") {
    throw Usage{"from-png writes OUT.bsv (an image file) or OUT.bmp (the picture file), not " + out.string()};
  }
  // An image bound for RUNDIR/tiles takes RUNDIR's palette.
  if (const auto beside_out = palette_beside(out); !palette_given && beside_out) palette_path = beside_out;
  if (!palette_path) palette_path = installed_palette();
  if (!palette_path) throw ArtError(files[0] + ": no palette found to match its colours; give one with --palette");
  const Palette palette = read_palette(*palette_path);
  if (kind == ".bmp") {
    const PngPicture png = read_picture_png(files[0], palette, nearest);
    report_moved(files[0], png);
    const IndexedImage& image = png.image;
    // Either side alone is enough to refuse: with the help's limit of 270x200, a picture of
    // 271x100 is too large. Smaller ones pass.
    if (image.width > picture_max_width || image.height > picture_max_height) {
      throw ArtError(out.string() + ": the picture is " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + ", larger than the " + std::to_string(picture_max_width) + "x" +
                     std::to_string(picture_max_height) + " that shows at (50, 0)");
    }
    // Filled only as far as the colour check and the encoder need it; the images are added just
    // for a picture with its own colours.
    BuiltArt art;
    art.palette = palette;
    art.picture = image;
    // An RGB PNG was matched to the palette and shows exactly its colours;
    // an indexed one keeps its own, which must spare the colours the images use.
    art.picture_colours = png.colours ? *png.colours : picture_table_for(palette);
    // The images are needed only in this case, so a picture matched to the palette can be written
    // where no tiles are at hand.
    if (png.colours) {
      const auto images = images_for(out, *palette_path);
      if (!images) {
        throw ArtError(out.string() + ": no tiles/*.bsv found beside it or beside the palette, so its own colours "
                       "cannot be checked against those the images use; give --palette RUNDIR/palettes/kelpo.pal");
      }
      art.images = *images;
      check_picture_colours(art);
    }
    // Anything thrown above leaves the output file untouched.
    write_file_bytes(out, encode_bmp(art.picture, art.picture_colours));
    return 0;
  }
  // Only .bsv is left here, since the test of the extension admits two kinds and the picture has
  // returned.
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
  // This is the help for all commands; after a command's name, run prints that command's help
  // alone.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("%s", help_text(nullptr).c_str());
    return 0;
  }
  try {
    return run(args);
  } catch (const Usage& u) {
    std::fprintf(stderr, "kelpo-img: %s\n%s", kelpo::message_line(u.what, args).c_str(), usage_text().c_str());
    return 2;
  } catch (const kelpo::ReadError& e) {
    // A FIFO, a device or a folder given as a file: refused as a bad argument.
    std::fprintf(stderr, "kelpo-img: %s\n", kelpo::message_line(e.what(), args).c_str());
    // Both refusals are tested before the status is picked, so a file that is too large also gives
    // 2, and any other read failure gives 1.
    return e.refusal == kelpo::ReadRefusal::NotAFile || e.refusal == kelpo::ReadRefusal::TooLarge ? 2 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelpo-img: %s\n", kelpo::message_line(e.what(), args).c_str());
    return 1;
  }
}
