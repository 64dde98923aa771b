// The 24 images loaded at start-up, by role, and the image file loader.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"

namespace kelpo {

// Each Image is constructed with its role's room (upper word index).
struct SpriteSet {
  Image thanks_picture{4600};
  Image victory_picture{3600};
  Image title_picture{21472};
  Image menu_picture{1539};
  Image defeat_picture{4000};
  Image end_picture{2000};
  std::array<Image, 10> tile_images{Image{400}, Image{400}, Image{400}, Image{400}, Image{400},
                                    Image{400}, Image{400}, Image{400}, Image{400}, Image{400}};  // entries 1..9
  Image hero_stand_left{400};
  Image hero_walk_left{400};
  Image hero_stand_right{400};
  Image hero_walk_right{400};
  Image hero_air_right{400};
  Image hero_air_left{400};
  Image hero_jump_right{400};
  Image hero_jump_left{400};
  Image menu_cursor{135};
};

// One role of the set: its file in "tiles\" and its storage.
struct SpriteRole {
  const char* file;
  Image SpriteSet::*image;  // null for tile entries
  int tile = 0;             // 1..9 for tile_images entries
};

// The 24 roles in loading order.
const std::array<SpriteRole, 24>& sprite_roles();
Image& sprite_image(SpriteSet& set, const SpriteRole& role);

// Reads an image file into storage whose room is fixed beforehand.
// A file whose data length exceeds the room stops with "Image too large".
void load_image_file(Platform& pc, const std::string& name, Image& image);

}  // namespace kelpo
