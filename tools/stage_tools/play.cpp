/*
 * Turns the text of a pass into keys tied to keyboard reads, plays them through the game's own key
 * read and hero move, and steps through the stages of a file. A pass goes from parse_pass to
 * pass_keys, and play_pass hands the keys to the backend, whose keyboard_read types each one when
 * its read comes round. A file has to be opened and its header read before next_stage, which
 * leaves the hero at the new stage's start, ready for play_pass.
 */
#include "play.h"

#include <stdexcept>

namespace kelpo::stage_tools {

namespace {

std::string key_word(char k) { return k == 'R' ? "right" : "left"; }

// Gives 0 for any other word, the empty one included; parse_pass relies on that to refuse bad
// text.
char direction_of(std::string_view word) {
  if (word == "right") return 'R';
  if (word == "left") return 'L';
  return 0;
}

// Whatever is not 'R' becomes left, even an unset 0, so callers look at steer_rise before they
// pass steer.
Key key_of(char k) { return k == 'R' ? key_right : key_left; }

// A header of four elements comes before the pixels: side * 8 with its low byte first, then side,
// then 0. A side of 20 gives 160, 0, 20, 0; a side of 40 gives 320, stored as 64, 1.
void fill(Image& image, std::uint8_t colour, int side) {
  image.storage[0] = static_cast<std::uint8_t>(side * 8);
  image.storage[1] = static_cast<std::uint8_t>((side * 8) >> 8);
  image.storage[2] = side;
  image.storage[3] = 0;
  for (int i = 0; i < side * side; ++i) image.storage[4 + static_cast<std::size_t>(i)] = colour;
}

}  // namespace

std::string pass_text(const Pass& pass) {
  switch (pass.move) {
    case Pass::Move::Wait: return ".";
    case Pass::Move::Right: return "right";
    case Pass::Move::Left: return "left";
    case Pass::Move::Jump: break;
  }
  std::string text = "up";
  if (pass.steer_rise == 0) return text;
  text += '+';
  text += key_word(pass.steer);
  // The first rise goes without a digit, the form parse_pass reads back as rise 1.
  if (pass.steer_rise > 1) text += std::to_string(pass.steer_rise);
  for (const char k : pass.more) {
    text += '+';
    text += key_word(k);
  }
  return text;
}

Pass parse_pass(std::string_view text) {
  const auto bad = [&] { return std::invalid_argument("not a pass: '" + std::string(text) + "'"); };
  Pass pass;
  if (text == ".") return pass;
  if (text == "right" || text == "left") {
    pass.move = text == "right" ? Pass::Move::Right : Pass::Move::Left;
    return pass;
  }
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Four parts are "up", the steering key and two more, which is also all that PassKeys has room
  // for.
  if (parts[0] != "up" || parts.size() > 4) throw bad();
  pass.move = Pass::Move::Jump;
  if (parts.size() == 1) return pass;
  std::string_view steer = parts[1];
  pass.steer_rise = 1;
  // Only the steering key may carry a digit. "up+right4" keeps its 4 and "up+3" is left with no
  // word, so direction_of refuses both.
  if (!steer.empty() && steer.back() >= '1' && steer.back() <= '3') {
    pass.steer_rise = steer.back() - '0';
    steer.remove_suffix(1);
  }
  pass.steer = direction_of(steer);
  if (pass.steer == 0) throw bad();
  for (std::size_t i = 2; i < parts.size(); ++i) {
    const char k = direction_of(parts[i]);
    if (k == 0) throw bad();
    pass.more += k;
  }
  return pass;
}

int key_count(const Pass& pass) {
  if (pass.move == Pass::Move::Wait) return 0;
  return 1 + (pass.steer_rise != 0 ? 1 : 0) + static_cast<int>(pass.more.size());
}

PassKeys pass_keys(const Pass& pass) {
  PassKeys keys;
  switch (pass.move) {
    case Pass::Move::Wait: return keys;
    case Pass::Move::Right: keys.add(1, key_right); return keys;
    case Pass::Move::Left: keys.add(1, key_left); return keys;
    case Pass::Move::Jump: break;
  }
  keys.add(1, key_up);
  if (pass.steer_rise == 0) return keys;
  // Read 1 is the pass's own; rise r reads read 1 + r. After the rise that
  // finds the steering key, the jump flushes the keyboard before the
  // sideways moves read their keys.
  keys.add(1 + pass.steer_rise, key_of(pass.steer));
  // The increment comes before the use, so the first further key falls one read after the flush:
  // for "up+right2+right", up is at read 1, right at 3 and the last right at 4 + flush_key_reads.
  int read = 1 + pass.steer_rise + flush_key_reads;
  for (const char k : pass.more) keys.add(++read, key_of(k));
  return keys;
}

// n counts reads over the PC's whole run, so a pass's read 3 with keys_base 10 is read 13.
void PlayBackend::keyboard_read(Platform& pc, std::uint64_t n) {
  if (read_ticks != nullptr) read_ticks->push_back(ticks_since_start(pc));
  for (const auto& [read, key] : keys) {
    if (keys_base + static_cast<std::uint64_t>(read) == n) {
      type_key(pc, key);
      ++keys_typed;
    }
  }
}

SpriteSet plain_sprites(int side) {
  SpriteSet s;
  for (int t = 1; t <= 9; ++t) fill(s.tile_images[static_cast<std::size_t>(t)], static_cast<std::uint8_t>(10 + t), side);
  fill(s.hero_stand_right, 101, side);
  fill(s.hero_walk_right, 102, side);
  fill(s.hero_stand_left, 103, side);
  fill(s.hero_walk_left, 104, side);
  fill(s.hero_air_right, 105, side);
  fill(s.hero_air_left, 106, side);
  fill(s.hero_jump_right, 107, side);
  fill(s.hero_jump_left, 108, side);
  return s;
}

SpriteSet load_sprites(const std::filesystem::path& data_dir) {
  PlayBackend host;
  Platform pc(host);
  pc.files.root = data_dir;
  SpriteSet sprites;
  for (const SpriteRole& role : sprite_roles()) {
    load_image_file(pc, std::string("tiles\\") + role.file, sprite_image(sprites, role));
  }
  return sprites;
}

PlayRig::PlayRig() : PlayRig(plain_sprites(search_sprite_side)) { pc.drawing = false; }

PlayRig::PlayRig(SpriteSet art) {
  game.sprites = std::move(art);
  set_screen_mode(pc, ScreenMode::Graphics320x200);
}

PassOutcome play_pass(PlayRig& rig, const Pass& pass) {
  PlayBackend& host = rig.backend;
  host.keys = pass_keys(pass);
  // Set before read_key, whose read is the pass's read 1; a later base would shift every key.
  host.keys_base = rig.pc.keyboard_reads;
  host.keys_typed = 0;
  rig.game.current_key = read_key(rig.pc);
  HeroContext ctx = hero_context(rig.game);
  const bool lost = move_hero(ctx);
  // Taken before the clearing below, and in two parts: a key may never have been typed, or may
  // have been typed and still wait in the buffer.
  const bool keys_left = host.keys_typed < host.keys.size() || !rig.pc.keyboard.buffer.empty();
  host.keys = PassKeys{};
  rig.pc.keyboard.buffer.clear();
  // A defeat hides any keys left over.
  if (lost) return PassOutcome::Defeated;
  return keys_left ? PassOutcome::KeysLeft : PassOutcome::Played;
}

void open_stage_text(PlayRig& rig, const std::filesystem::path& file) {
  // A bare file name has an empty parent path, so the current folder stands in.
  rig.pc.files.root = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  try {
    open_text_file(rig.pc, file.filename().string(), stage_file_number);
  } catch (const GameError& e) {
    throw std::runtime_error("cannot read " + file.string() + ": " + e.message);
  }
}

void open_stage_file(PlayRig& rig, const std::filesystem::path& file) {
  open_stage_text(rig, file);
  read_stage_header(rig.pc, rig.game.stage);
}

// False when read_stage finds no further stage. Only position, column and row are set here, so
// facing and flags carry over from the stage before.
bool next_stage(PlayRig& rig) {
  HeroState& hero = rig.game.hero;
  if (!read_stage(rig.pc, rig.game.stage, hero.x, hero.y)) return false;
  // So that the first pass never finishes the stage, as in the stage loop.
  hero.column = 0.0F;
  hero.row = 0.0F;
  return true;
}

// For number 3 it reads two stages; 1 or less reads none. Whether stage number itself exists shows
// only at the next next_stage.
void skip_stages(PlayRig& rig, int number) {
  for (int n = 1; n < number; ++n) {
    if (!next_stage(rig)) throw std::runtime_error("the file holds only " + std::to_string(n - 1) + " stages");
  }
}

}  // namespace kelpo::stage_tools
