/*
 * Holds the fixed table of image files and measures candidate images against it. The table gives
 * the size that suits each drawing place, while the byte limit is looked up in the game's own
 * sprite tables by file name, so the two tables have to agree on names. A caller finds a role from
 * a file's stem and passes it to the size check, which throws on the first limit broken and
 * otherwise returns quietly.
 */
#include "roles.h"

#include "gfx/sprite_set.h"

namespace kelpo::art {

// The array is built on the first call and lives until the program ends, so pointers and
// references to its rows stay valid.
const std::array<ArtRole, 24>& art_roles() {
  static const std::array<ArtRole, 24> roles{{
      {"merci", "pictures", 275, 110, false, "thanks picture, at (45, 90)"},
      {"bravo", "pictures", 220, 115, false, "victory picture, at (100, 85)"},
      {"titre", "pictures", 290, 200, false, "title picture, at (30, 0)"},
      {"menu", "pictures", 200, 98, false, "menu picture, at (120, 102)"},
      {"perdux", "pictures", 210, 120, false, "defeat picture, at (110, 80)"},
      {"finx", "pictures", 185, 120, false, "end picture, at (135, 80)"},
      {"decore", "tiles", 20, 20, true, "tile 1"},
      {"decore2", "tiles", 20, 20, true, "tile 2"},
      {"decore3", "tiles", 20, 20, true, "tile 3"},
      {"decore4", "tiles", 20, 20, true, "tile 4"},
      {"decore5", "tiles", 20, 20, true, "tile 5"},
      {"decore6", "tiles", 20, 20, true, "tile 6"},
      {"decore7", "tiles", 20, 20, true, "tile 7"},
      {"decore8", "tiles", 20, 20, true, "tile 8"},
      {"decore9", "tiles", 20, 20, true, "tile 9"},
      {"rolim", "sprites", 20, 20, true, "hero standing, facing left"},
      {"rolim2", "sprites", 20, 20, true, "hero walking, facing left"},
      {"olim", "sprites", 20, 20, true, "hero standing, facing right"},
      {"olim2", "sprites", 20, 20, true, "hero walking, facing right"},
      {"tolim", "sprites", 20, 20, true, "hero in the air, facing right"},
      {"tolim2", "sprites", 20, 20, true, "hero in the air, facing left"},
      {"solim", "sprites", 20, 20, true, "hero jumping, facing right"},
      {"solim2", "sprites", 20, 20, true, "hero jumping, facing left"},
      // The cursor sits between x = 104 and the menu at x = 120, in slots 8 pixels apart.
      {"select", "sprites", 16, 8, false, "menu cursor, at (104, 104 + 8 per entry)"},
  }};
  return roles;
}

// The match is exact and case-sensitive, on the stem alone: "olim" is found, "olim.bsv" and "Olim"
// give null.
const ArtRole* find_role(const std::string& stem) {
  for (const ArtRole& role : art_roles())
    if (stem == role.stem) return &role;
  return nullptr;
}

long room_bytes(const ArtRole& role) {
  // The rooms are the game's own: the storage its sprite set reserves.
  static SpriteSet empty_set;
  // The stem plus ".bsv" must equal the game's file name letter for letter; a row without such a
  // partner ends in the throw below.
  const std::string file = std::string(role.stem) + ".bsv";
  for (const SpriteRole& game_role : sprite_roles()) {
    if (file == game_role.file) {
      return static_cast<long>(sprite_image(empty_set, game_role).storage.size());
    }
  }
  throw ArtError(file + ": not an image the game loads");
}

void check_fits(const ArtRole& role, const IndexedImage& image) {
  const std::string name = std::string(role.stem) + ".bsv (" + role.shows + ")";
  const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
  // One byte per pixel plus 4 more: a 20x20 tile needs 404 bytes, a 290x200 picture 58004. The
  // width is widened first, so the product is computed in long.
  const long data = 4L + static_cast<long>(image.width) * image.height;
  const long room = room_bytes(role);
  // Exact roles are refused when too small as well: a 19x20 tile fails here, while a 10x8 cursor
  // passes.
  if (role.exact && (image.width != role.max_width || image.height != role.max_height))
    throw ArtError(name + ": is " + size + ", must be exactly " + std::to_string(role.max_width) + "x" +
                   std::to_string(role.max_height));
  if (image.width > role.max_width || image.height > role.max_height)
    throw ArtError(name + ": is " + size + ", larger than the " + std::to_string(role.max_width) + "x" +
                   std::to_string(role.max_height) + " that fits where it is drawn");
  if (data > room)
    throw ArtError(name + ": " + size + " needs " + std::to_string(data) + " bytes, its room holds " +
                   std::to_string(room));
}

}  // namespace kelpo::art
