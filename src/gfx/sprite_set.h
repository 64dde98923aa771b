// The 24 images loaded at start-up, by role, and the image file loader.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"

namespace kelpo {

// Each Image is constructed with its role's room (upper word index).
struct SpriteSet {
  Image thanks_picture{4600, "thanks_picture"};
  Image victory_picture{3600, "victory_picture"};
  Image title_picture{21472, "title_picture"};
  Image menu_picture{1539, "menu_picture"};
  Image defeat_picture{4000, "defeat_picture"};
  Image end_picture{2000, "end_picture"};
  std::array<Image, 10> tile_images{
      Image{400},           Image{400, "tile_images 1"}, Image{400, "tile_images 2"}, Image{400, "tile_images 3"},
      Image{400, "tile_images 4"}, Image{400, "tile_images 5"}, Image{400, "tile_images 6"},
      Image{400, "tile_images 7"}, Image{400, "tile_images 8"}, Image{400, "tile_images 9"}};  // entries 1..9
  Image hero_stand_left{400, "hero_stand_left"};
  Image hero_walk_left{400, "hero_walk_left"};
  Image hero_stand_right{400, "hero_stand_right"};
  Image hero_walk_right{400, "hero_walk_right"};
  Image hero_air_right{400, "hero_air_right"};
  Image hero_air_left{400, "hero_air_left"};
  Image hero_jump_right{400, "hero_jump_right"};
  Image hero_jump_left{400, "hero_jump_left"};
  Image menu_cursor{135, "menu_cursor"};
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
