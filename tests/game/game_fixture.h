// A small made-up game for the flow tests: every sprite a block of its own
// colour, a two-colour picture, a palette, and stage files written per test
// (from the stage texts of the fixtures).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/bot.h"
#include "game/game.h"
#include "platform/platform.h"
#include "stage_text.h"

namespace kelpo::testing {

struct FakeSprite {
  int width;
  int height;
};

// Sizes that fit where each image is drawn, for the game's files
// (sprite_roles) in their loading order.
inline constexpr std::array<FakeSprite, 24> fake_sprites{{
    {24, 10}, {22, 10}, {40, 20}, {30, 26}, {20, 12}, {18, 10},  // the pictures
    {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20},  // the tiles
    {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20},  // the hero
    {8, 6},  // the menu cursor
}};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void append_le16(std::string& bytes, int value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void append_le32(std::string& bytes, int value) {
  append_le16(bytes, value & 0xFFFF);
  append_le16(bytes, (value >> 16) & 0xFFFF);
}

// An image file: 7-byte header, then the block (width in bits, height, pixels).
inline std::string bsv_file(int width, int height, std::uint8_t colour) {
  std::string block;
  append_le16(block, width * 8);
  append_le16(block, height);
  block.append(static_cast<std::size_t>(width * height), static_cast<char>(colour));
  std::string file{'\xfd'};
  append_le16(file, 0x9999);
  append_le16(file, 0);
  append_le16(file, static_cast<int>(block.size()));
  return file + block;
}

// An 8-bit BMP of width x height in colours 200 and 201.
inline std::string bmp_file(int width, int height) {
  const int row = (width + 3) / 4 * 4;
  std::string file = "BM";
  append_le32(file, 1078 + row * height);
  append_le32(file, 0);
  append_le32(file, 1078);
  append_le32(file, 40);
  append_le32(file, width);
  append_le32(file, height);
  append_le16(file, 1);
  append_le16(file, 8);
  file.append(24, '\0');
  for (int i = 0; i < 256; ++i) {
    const char level = static_cast<char>(i >= 200 ? 255 : 0);
    file += std::string{level, level, level, '\0'};
  }
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < row; ++i) file.push_back(static_cast<char>(i < width ? 200 + (i + j) % 2 : 0));
  }
  return file;
}

inline std::string palette_file() {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + " " + std::to_string(255 - i) + " 128\r\n";
  return text;
}

// A fresh data directory, removed afterwards.
struct DataDir {
  DataDir() {
    static std::atomic<int> count{0};
    path = std::filesystem::temp_directory_path() /
           ("kelpo-game-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    std::filesystem::remove_all(path);
    for (std::size_t i = 0; i < fake_sprites.size(); ++i) {
      const FakeSprite& s = fake_sprites[i];
      write_file(path / "tiles" / sprite_roles()[i].file, bsv_file(s.width, s.height, static_cast<std::uint8_t>(i + 1)));
    }
    write_file(path / "tiles" / "kelpon.bmp", bmp_file(6, 4));
    write_file(path / "palettes" / "kelpo.pal", palette_file());
    stages({"NSTG 0", "-"});
  }
  ~DataDir() { std::filesystem::remove_all(path); }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  // The stage file, from its lines.
  void stages(const fixtures::Lines& lines) const { write_file(path / "ind" / "kelpo.stg", fixtures::joined(lines)); }

  std::filesystem::path path;
};

// The whole machine and game, driven by a Bot, reading the data directory.
struct GameRig : Rig<Bot> {
  GameRig() {
    pc.files.root = data.path;
    pc.trace_out = &bot.trace_sink;
    pc.draw_log = &draws;
    bot.game = &game;
  }
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

  // What start-up leaves: sprites loaded, graphics mode, the palette on.
  void as_after_start_up() {
    for (const SpriteRole& role : sprite_roles()) {
      load_image_file(pc, std::string("tiles\\") + role.file, sprite_image(game.sprites, role));
    }
    set_screen_mode(pc, ScreenMode::Graphics320x200);
    for (int i = 0; i < 256; ++i) dac_write(pc, i, 40, 40, 40);
  }

  // What the menu leaves before a game or a screen: the same, faded out.
  void as_after_menu() {
    as_after_start_up();
    fade_out(pc, game.saved_palette);
  }

  // Runs f; true when the run ended there (the bot gave up waiting, or quit).
  template <typename F>
  bool ends_in(F&& f) {
    try {
      f();
    } catch (const ProgramEnd& end) {
      status = end.status;
      return true;
    }
    return false;
  }

  std::vector<const DrawCall*> draws_of(const Image& image) const {
    std::vector<const DrawCall*> out;
    for (const DrawCall& call : draws) {
      if (call.image == &image) out.push_back(&call);
    }
    return out;
  }

  Bot& bot = backend;  // the player
  DataDir data;
  std::vector<DrawCall> draws;
  int status = -1;
};

}  // namespace kelpo::testing
