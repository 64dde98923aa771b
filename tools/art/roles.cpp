/*
 * Joins the game's own list of image files with what the art builder must know of each: source
 * folder, size limits and a description for messages. The joined table is built on first use and
 * keeps the order of sprite_roles(). check_fits then holds an image against two separate limits,
 * the place where it is drawn and the bytes the game's sprite set reserves for it.
 */
#include "roles.h"

#include "gfx/sprite_set.h"

namespace kelpo::art {

namespace {

// What the art needs beyond the game's own list of its files: where each
// image's source lives and how large it may be, by the game's role for it.
struct ArtFacts {
  // Together with tile this is the key that facts_of matches. Tiles have a null member here and
  // are told apart by number; the other images have tile 0.
  Image SpriteSet::*image;  // as in SpriteRole
  int tile;
  const char* folder;
  int max_width;
  int max_height;
  bool exact;
  const char* shows;
};

// A picture's limits are what its position leaves of a 320 by 200 screen: at (45, 90) that is 320
// - 45 = 275 across and 200 - 90 = 110 down. Change a position and its limits must follow. The
// order of the entries does not matter, as they are found by key.
constexpr ArtFacts art_facts[] = {
    {&SpriteSet::thanks_picture, 0, "pictures", 275, 110, false, "thanks picture, at (45, 90)"},
    {&SpriteSet::victory_picture, 0, "pictures", 220, 115, false, "victory picture, at (100, 85)"},
    {&SpriteSet::title_picture, 0, "pictures", 290, 200, false, "title picture, at (30, 0)"},
    {&SpriteSet::menu_picture, 0, "pictures", 200, 98, false, "menu picture, at (120, 102)"},
    {&SpriteSet::defeat_picture, 0, "pictures", 210, 120, false, "defeat picture, at (110, 80)"},
    {&SpriteSet::end_picture, 0, "pictures", 185, 120, false, "end picture, at (135, 80)"},
    {nullptr, 1, "tiles", 20, 20, true, "tile 1"},
    {nullptr, 2, "tiles", 20, 20, true, "tile 2"},
    {nullptr, 3, "tiles", 20, 20, true, "tile 3"},
    {nullptr, 4, "tiles", 20, 20, true, "tile 4"},
    {nullptr, 5, "tiles", 20, 20, true, "tile 5"},
    {nullptr, 6, "tiles", 20, 20, true, "tile 6"},
    {nullptr, 7, "tiles", 20, 20, true, "tile 7"},
    {nullptr, 8, "tiles", 20, 20, true, "tile 8"},
    {nullptr, 9, "tiles", 20, 20, true, "tile 9"},
    {&SpriteSet::hero_stand_left, 0, "sprites", 20, 20, true, "hero standing, facing left"},
    {&SpriteSet::hero_walk_left, 0, "sprites", 20, 20, true, "hero walking, facing left"},
    {&SpriteSet::hero_stand_right, 0, "sprites", 20, 20, true, "hero standing, facing right"},
    {&SpriteSet::hero_walk_right, 0, "sprites", 20, 20, true, "hero walking, facing right"},
    {&SpriteSet::hero_air_right, 0, "sprites", 20, 20, true, "hero in the air, facing right"},
    {&SpriteSet::hero_air_left, 0, "sprites", 20, 20, true, "hero in the air, facing left"},
    {&SpriteSet::hero_jump_right, 0, "sprites", 20, 20, true, "hero jumping, facing right"},
    {&SpriteSet::hero_jump_left, 0, "sprites", 20, 20, true, "hero jumping, facing left"},
    // The cursor sits between x = 104 and the menu at x = 120, in slots 8 pixels apart.
    {&SpriteSet::menu_cursor, 0, "sprites", 16, 8, false, "menu cursor, at (104, 104 + 8 per entry)"},
};

// An image in the game's list without an entry above throws here, which makes the first call of
// art_roles() fail.
const ArtFacts& facts_of(const SpriteRole& role) {
  for (const ArtFacts& facts : art_facts)
    if (facts.image == role.image && facts.tile == role.tile) return facts;
  throw ArtError(std::string(role.file) + ": the art does not know this image");
}

}  // namespace

// The stems are kept in a static array of their own because each ArtRole holds only a pointer to
// its text. They must be built before the roles and never changed afterwards.
const std::array<ArtRole, 24>& art_roles() {
  // The game's files, in its loading order; the stem is the file's name without ".bsv".
  static const std::array<std::string, 24> stems = [] {
    std::array<std::string, 24> out;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const std::string file = sprite_roles()[k].file;
      // "olim.bsv" becomes "olim".
      out[k] = file.substr(0, file.rfind('.'));
    }
    return out;
  }();
  static const std::array<ArtRole, 24> roles = [] {
    std::array<ArtRole, 24> out;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const ArtFacts& facts = facts_of(sprite_roles()[k]);
      out[k] = ArtRole{stems[k].c_str(), facts.folder, facts.max_width, facts.max_height, facts.exact, facts.shows};
    }
    return out;
  }();
  return roles;
}

// Takes the name without its extension and gives null for an unknown one. The pointer leads into
// the static table, so it stays valid and is not the caller's to free.
const ArtRole* find_role(const std::string& stem) {
  for (const ArtRole& role : art_roles())
    if (stem == role.stem) return &role;
  return nullptr;
}

// Finds the game's role again by file name, since ArtRole keeps no link to it. The set needs no
// images loaded, because only the size of the storage is read.
long room_bytes(const ArtRole& role) {
  // The rooms are the game's own: the storage its sprite set reserves.
  static SpriteSet empty_set;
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
  // One byte a pixel and 4 more: a 20x20 tile needs 404 bytes.
  const long data = 4L + static_cast<long>(image.width) * image.height;
  const long room = room_bytes(role);
  // Tested first, so that a stage cell of the wrong size is told the exact size it needs, even
  // when it is too large.
  if (role.exact && (image.width != role.max_width || image.height != role.max_height))
    throw ArtError(name + ": is " + size + ", must be exactly " + std::to_string(role.max_width) + "x" +
                   std::to_string(role.max_height));
  if (image.width > role.max_width || image.height > role.max_height)
    throw ArtError(name + ": is " + size + ", larger than the " + std::to_string(role.max_width) + "x" +
                   std::to_string(role.max_height) + " that fits where it is drawn");
  // A separate test, as the limits above come from the screen and the room from the game's
  // storage; an image may pass one and fail the other.
  if (data > room)
    throw ArtError(name + ": " + size + " needs " + std::to_string(data) + " bytes, its room holds " +
                   std::to_string(room));
}

}  // namespace kelpo::art
