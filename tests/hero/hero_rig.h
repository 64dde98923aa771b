// A hero on a small map on the headless PC, with every draw recorded.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "headless_rig.h"
#include "test_sprites.h"

namespace kelpo::testing {

// Sets up a hero on a map built from text rows and gives tests the means to feed him keys and
// inspect the result. Keys come either from a script, at a given tick, or through type before the
// move runs. Draws made on the rig's PC collect in its log, which expect_draws compares entry by
// entry with an expected list, while pixel and square_is read the finished framebuffer.
inline ScriptEvent key_at_tick(double tick, Key key) {
  ScriptEvent e;
  e.tick = tick;
  e.kind = ScriptEvent::Kind::Key;
  e.key = key;
  return e;
}

struct HeroRig : HeadlessRig {
  HeroRig(std::initializer_list<std::string_view> rows, int x, int y, std::vector<ScriptEvent> script = {})
      : HeadlessRig(std::move(script)) {
    game.stage.map = map_from_rows(rows);
    game.hero.x = static_cast<std::int16_t>(x);
    game.hero.y = static_cast<std::int16_t>(y);
    // The PC holds the address of this rig's own log, so the rig must stay where it was built.
    pc.draw_log = &log;
  }
  // Nothing checks the range: an x of 320 would read the first pixel of the next line.
  std::uint8_t pixel(int x, int y) const { return pc.framebuffer[static_cast<std::size_t>(y * 320 + x)]; }
  // Every pixel of the 20 x 20 square at (x, y) has that colour.
  bool square_is(int x, int y, std::uint8_t colour) const {
    for (int j = 0; j < 20; ++j) {
      for (int i = 0; i < 20; ++i) {
        if (pixel(x + i, y + j) != colour) return false;
      }
    }
    return true;
  }
  void type(std::initializer_list<Key> keys) {
    for (const Key k : keys) type_key(pc, k);
  }
  std::vector<Key> keys_left() const { return {pc.keyboard.buffer.begin(), pc.keyboard.buffer.end()}; }
  std::uint64_t ticks() { return ticks_since_start(pc); }

  std::vector<DrawCall> log;
};

// One expected put_image.
struct Draw {
  const Image* image;
  int x, y;
  DrawMode mode;
};

// Images are compared by address, so expected entries must point into the sprites of the same rig.
// A wrong size ends only this helper, not the calling test, which goes on unless it checks the
// size itself.
inline void expect_draws(const std::vector<DrawCall>& log, const std::vector<Draw>& expected) {
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i].image, expected[i].image) << "draw " << i;
    EXPECT_EQ(log[i].x, expected[i].x) << "draw " << i;
    EXPECT_EQ(log[i].y, expected[i].y) << "draw " << i;
    EXPECT_EQ(log[i].mode, expected[i].mode) << "draw " << i;
  }
}

}  // namespace kelpo::testing
