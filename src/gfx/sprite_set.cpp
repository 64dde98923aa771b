// The 24 sprite images by role, and the loader of one image file.
#include "gfx/sprite_set.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelpo {

const std::array<SpriteRole, 24>& sprite_roles() {
  // The start-up loading order; tile entries are addressed by number.
  static const std::array<SpriteRole, 24> roles{{
      {"merci.bsv", &SpriteSet::thanks_picture},
      {"bravo.bsv", &SpriteSet::victory_picture},
      {"titre.bsv", &SpriteSet::title_picture},
      {"menu.bsv", &SpriteSet::menu_picture},
      {"perdux.bsv", &SpriteSet::defeat_picture},
      {"finx.bsv", &SpriteSet::end_picture},
      {"decore.bsv", nullptr, 1},
      {"decore2.bsv", nullptr, 2},
      {"decore3.bsv", nullptr, 3},
      {"decore4.bsv", nullptr, 4},
      {"decore5.bsv", nullptr, 5},
      {"decore6.bsv", nullptr, 6},
      {"decore7.bsv", nullptr, 7},
      {"decore8.bsv", nullptr, 8},
      {"decore9.bsv", nullptr, 9},
      {"rolim.bsv", &SpriteSet::hero_stand_left},
      {"rolim2.bsv", &SpriteSet::hero_walk_left},
      {"olim.bsv", &SpriteSet::hero_stand_right},
      {"olim2.bsv", &SpriteSet::hero_walk_right},
      {"tolim.bsv", &SpriteSet::hero_air_right},
      {"tolim2.bsv", &SpriteSet::hero_air_left},
      {"solim.bsv", &SpriteSet::hero_jump_right},
      {"solim2.bsv", &SpriteSet::hero_jump_left},
      {"select.bsv", &SpriteSet::menu_cursor},
  }};
  return roles;
}

Image& sprite_image(SpriteSet& set, const SpriteRole& role) {
  if (role.image != nullptr) {
    return set.*role.image;
  }
  return set.tile_images.at(static_cast<std::size_t>(role.tile));
}

namespace {

constexpr std::size_t header_size = 7;

// The image's role, and what is wrong with its file when there is more to say.
std::string role_detail(const Image& image, const std::string& fault) {
  if (image.role.empty()) return fault;
  return fault.empty() ? image.role : image.role + ": " + fault;
}

[[noreturn]] void fail(Platform& pc, int number, ErrorCode code, const std::string& message, const Image& image,
                       const std::string& fault) {
  close_file(pc, number);
  throw GameError(code, message, image.file, role_detail(image, fault));
}

[[noreturn]] void fail(Platform& pc, int number, ErrorCode code, const Image& image, const std::string& fault) {
  fail(pc, number, code, error_message(code), image, fault);
}

}  // namespace

void load_image_file(Platform& pc, const std::string& name, Image& image) {
  image.file = name;
  const int number = lowest_free_file_number(pc);
  try {
    open_binary_file(pc, name, number);
  } catch (GameError& error) {
    if (error.detail.empty()) throw GameError(error.code, error.message, error.file, role_detail(image, ""));
    throw;
  }

  std::vector<std::uint8_t> header;
  if (const std::size_t there = read_bytes_at(pc, number, 1, header_size, header); there < header_size) {
    fail(pc, number, ErrorCode::BadFileMode, image,
         "the file has " + std::to_string(there) + " bytes, less than its 7-byte header");
  }
  // The kind byte and the origin segment:offset describe where the block
  // was saved from; the block always goes into this role's own storage.
  const std::size_t length = static_cast<std::size_t>(header[5] | header[6] << 8);

  // The storage of a role is fixed: a longer block would spill into
  // whatever lies after it, so refuse it before anything is written.
  const std::size_t room = image.storage.size();
  if (length > room) {
    fail(pc, number, ErrorCode::ImageTooLarge,
         "Image too large (" + std::to_string(length) + " bytes, room " + std::to_string(room) + " bytes)", image,
         "");
  }

  // Straight into the storage (length fits in it): what the file lacks is left as it was.
  // A copy of this image already on the screen no longer stands for it.
  pc.last_copy = {};
  const std::size_t present = read_bytes_into(pc, number, 1 + header_size, length, image.storage.data());
  if (present < length) {
    fail(pc, number, ErrorCode::BadFileMode, image,
         "its header gives " + std::to_string(length) + " data bytes, the file holds " + std::to_string(present));
  }
  close_file(pc, number);
}

}  // namespace kelpo
