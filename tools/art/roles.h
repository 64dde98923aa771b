// The 24 image files the game loads, with the room and the place of each.
#pragma once

#include <array>
#include <string>

#include "indexed_image.h"

namespace kelpo::art {

struct ArtRole {
  const char* stem;     // "olim": tiles\olim.bsv, and its source sprites/olim.*
  const char* folder;   // where its source lives under assets/
  int max_width;        // the largest that fits where the game draws it
  int max_height;
  bool exact;           // stage cells: exactly max_width x max_height
  const char* shows;
};

// In the game's loading order.
const std::array<ArtRole, 24>& art_roles();
const ArtRole* find_role(const std::string& stem);

// The room the game reserves for the role's image, in bytes.
long room_bytes(const ArtRole& role);

// Throws ArtError naming the file when the image would not fit its room or its place.
void check_fits(const ArtRole& role, const IndexedImage& image);

// The picture file is drawn at (50, 0): only this much of it can show.
inline constexpr int picture_max_width = 270;
inline constexpr int picture_max_height = 200;

}  // namespace kelpo::art
