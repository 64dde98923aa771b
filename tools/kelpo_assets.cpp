// kelpo-assets ASSETS RUNDIR: builds the game's image files, picture and
// palette from their sources, refusing anything the game could not show.
#include <cstdio>
#include <exception>
#include <string>

#include "art/build.h"
#include "art/icon.h"
#include "platform/safe_text.h"

// Builds all the art in memory before writing: build_art reads the sources named by the first
// argument, and the one BuiltArt it returns feeds both the run directory and the icons under it.
// If it throws, neither writer runs. The exit status is 0 for done or help, 1 for an exception and
// 2 for a wrong number of arguments.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::puts("usage: kelpo-assets ASSETS RUNDIR\n"
              "Reads the art sources in ASSETS (palettes/, font/, sprites/, tiles/, pictures/) and writes\n"
              "RUNDIR/tiles/*.bsv, RUNDIR/tiles/kelpon.bmp and RUNDIR/palettes/kelpo.pal, and the\n"
              "desktop icons RUNDIR/icons/hicolor/NxN/apps/kelpo.png and the page's\n"
              "RUNDIR/icons/web/kelpo-N.png and kelpo-maskable-N.png.");
    return 0;
  }
  if (argc != 3) {
    std::fputs("usage: kelpo-assets ASSETS RUNDIR\n", stderr);
    return 2;
  }
  try {
    const kelpo::art::BuiltArt art = kelpo::art::build_art(argv[1]);
    kelpo::art::write_run_dir(art, argv[2]);
    kelpo::art::write_icons(art, std::filesystem::path(argv[2]) / "icons");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelpo-assets: %s\n", kelpo::printable(e.what()).c_str());
    return 1;
  }
  return 0;
}
