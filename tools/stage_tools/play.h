// Stages played pass by pass through the game's own reader and moves, on an
// emulated PC whose keys are typed at chosen keyboard reads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace kelpo::stage_tools {

// One pass of the stage loop as a player plays it: no key, a step, or a jump
// that may be steered by a key pressed during one of its rises, and carried
// further by up to two more keys pressed while it moves sideways.
struct Pass {
  enum class Move { Wait, Right, Left, Jump };
  Move move = Move::Wait;
  int steer_rise = 0;  // 1..3: the rise whose key read finds the steering key; 0 none
  char steer = 0;      // 'R' or 'L'
  std::string more;    // further steering keys, "R", "RL", ... at most two
  bool operator==(const Pass&) const = default;
};

// "." (no key), "right", "left", "up", "up+right" (steered at the first rise),
// "up+left3" (at the third), "up+right2+right" (one more key while moving).
std::string pass_text(const Pass& pass);
// Throws std::invalid_argument for a text that is no pass.
Pass parse_pass(std::string_view text);
// How many keys the player presses.
int key_count(const Pass& pass);

// The keys of a pass, each with the keyboard read of the pass (from 1, the
// pass's own first read) during which it is typed. At most four: held in
// place, since a search makes them for every pass it plays.
struct PassKeys {
  using Typed = std::pair<int, Key>;
  std::array<Typed, 4> keys{};
  std::size_t count = 0;
  const Typed* begin() const { return keys.data(); }
  const Typed* end() const { return keys.data() + count; }
  std::size_t size() const { return count; }
  const Typed& operator[](std::size_t i) const { return keys[i]; }
  void add(int read, Key key) { keys.at(count++) = {read, key}; }
};
PassKeys pass_keys(const Pass& pass);

// A host for play: a virtual clock, and keys typed at given keyboard reads.
class PlayBackend : public Backend {
 public:
  std::int64_t now_ns() override { return now_; }
  void pump(Platform& /*pc*/) override {}
  void idle_until(Platform& /*pc*/, std::int64_t deadline_ns, IdleReason /*reason*/) override {
    if (deadline_ns > now_) now_ = deadline_ns;
  }
  void keyboard_read(Platform& pc, std::uint64_t n) override;
  // The keys of the pass being played, by the read they are typed at.
  PassKeys keys;
  std::uint64_t keys_base = 0;  // the read before the pass's first
  std::size_t keys_typed = 0;   // how many of them came
  // Back to the program's start, for a pass timed on its own: its reads
  // fall on the same ticks after its start wherever it began, and the
  // clock stays in the range its 64-bit arithmetic covers.
  void restart_clock() { now_ = 0; }
  // The tick (since the start) of every read, while read_ticks is set.
  std::vector<std::uint64_t>* read_ticks = nullptr;

 private:
  std::int64_t now_ = 0;
};

// Plain square images, one colour each. Movement never looks at the art, so
// the searches play with images of one pixel: drawing them costs nothing.
SpriteSet plain_sprites(int side = 20);
inline constexpr int search_sprite_side = 1;

// The 24 images of a run directory (its tiles\ folder), as the game loads them.
SpriteSet load_sprites(const std::filesystem::path& data_dir);

// The game's state on a PC of its own whose keys come at chosen reads; it
// starts in graphics mode, as the stage loop finds the screen. With no art
// it is a search's: plain one-pixel images, and nothing drawn, since
// nothing looks; with art it draws.
struct PlayRig : Rig<PlayBackend> {
  PlayRig();
  explicit PlayRig(SpriteSet art);
};

// KeysLeft: a key of the pass came at a read the pass never made (a jump
// that did not start), so it would act in a later pass.
enum class PassOutcome { Played, Defeated, KeysLeft };

// One pass after its finish test: its keys, the key read, the moves and the
// fall test, as the stage loop makes them. Keys left unread are dropped.
PassOutcome play_pass(PlayRig& rig, const Pass& pass);

// Opens file as the stage file (file number 1), its folder as the PC's.
void open_stage_text(PlayRig& rig, const std::filesystem::path& file);
// The same, and reads its header.
void open_stage_file(PlayRig& rig, const std::filesystem::path& file);
// read_stage, and the loop's reset of column and row.
bool next_stage(PlayRig& rig);
// Reads and skips stages until stage `number` is the next one read.
void skip_stages(PlayRig& rig, int number);

}  // namespace kelpo::stage_tools
