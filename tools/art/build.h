// The asset build: every source under assets/ rendered, checked against the
// game's rules, and written as the run directory the game reads.
#pragma once

#include <array>
#include <filesystem>

#include "indexed_image.h"
#include "palette.h"
#include "roles.h"

namespace kelpo::art {

struct BuiltArt {
  Palette palette{};                      // the master palette
  std::array<IndexedImage, 24> images;    // in art_roles() order
  IndexedImage picture;                   // tiles\kelpon.bmp
  Palette picture_colours{};              // its colour table, 0..255 per component
};

// Reads assets/palettes/kelpo.pal, assets/font/kelpo.font, and each image's
// source (NAME.txt grid, NAME.png or NAME.pic description) in its folder.
BuiltArt build_art(const std::filesystem::path& assets);

// After the picture the game keeps, per component, the larger of the
// picture's colour (component / 4) and its own: for every index the 24
// images use, the picture's colour must not be the brighter one.
void check_picture_colours(const BuiltArt& art);

// The jumping poses keep their trailing column (the first facing right, the
// last facing left) colour 0: sideways jumps leave it on the screen.
void check_jump_trail(const ArtRole& role, const IndexedImage& image);

// The colour table that makes the picture viewer's component / 4 give
// exactly what the palette file gives the game.
Palette picture_table_for(const Palette& palette);

// tiles/*.bsv, tiles/kelpon.bmp, palettes/kelpo.pal under run.
void write_run_dir(const BuiltArt& art, const std::filesystem::path& run);

}  // namespace kelpo::art
