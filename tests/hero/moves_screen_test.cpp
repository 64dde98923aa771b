// The hero's art fits his moves: after every pass, whatever the move, the
// screen is exactly the stage and the hero's image last drawn at (x, y).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "stage_tools/play.h"

namespace kelpo {
namespace {

using stage_tools::Pass;

// Plays short scripts of passes with the real art and, after each pass, compares the whole
// framebuffer with a picture drawn afresh. A case gives the stage, the start position and the
// passes; play_pass moves the hero in one rig, and the log of its draws tells which hero image was
// copied last. A second rig redraws the same stage and puts that image at the hero's position, so
// pixels left by an erase or damage to a tile show up. The hero's state carries over between
// passes, so their order within a case matters.
struct MovesCase {
  const char* name;
  std::vector<std::string_view> rows;  // from the top; rows not given are empty
  int x;
  int y;
  std::vector<const char*> passes;
};

void PrintTo(const MovesCase& c, std::ostream* out) { *out << c.name; }

// Views onto literals, which live as long as the program, so the cases can be copied and returned
// freely.
const std::string_view floor_row = "1111111111111111";
const std::string_view sky = "0000000000000000";

// Fills up with sky from the top, so the rows given end directly above the floor, which becomes
// row 10. A single row lands in row 9, where a hero at y = 160 stands. More than nine rows would
// push the floor below row 10.
std::vector<std::string_view> with_floor(std::vector<std::string_view> above) {
  while (above.size() < 9) above.insert(above.begin(), sky);
  above.push_back(floor_row);
  return above;
}

// Positions are in pixels on cells of 20: x = 100 is column 6. In falls_off_a_ledge the ledge is
// row 7, its top at y = 120, so the hero starts at y = 100 over its last column, x = 60.
std::vector<MovesCase> cases() {
  return {
      {"walks_both_ways", with_floor({}), 100, 160, {"right", "right", "right", "left", "left", "left", "left"}},
      {"walks_into_walls", with_floor({"0001000100000000"}), 40, 160, {"right", "right", "right", "left", "left", "left"}},
      {"walks_at_the_edges", with_floor({}), 0, 160, {"left", "right", "left", "left"}},
      {"falls_off_a_ledge", with_floor({"1111000000000000", sky, sky}), 60, 100, {"right", "right", ".", ".", "."}},
      {"rises_and_falls", with_floor({}), 100, 160, {"up", ".", ".", "."}},
      {"rises_under_a_ceiling", with_floor({"0000011000000000", sky}), 100, 160, {"up", ".", "up+right", "."}},
      {"side_jumps_right_at_each_rise", with_floor({}), 0, 160,
       {"up+right", ".", "up+right2", ".", ".", "up+right3", ".", ".", "."}},
      {"side_jumps_left_at_each_rise", with_floor({}), 300, 160,
       {"left", "up+left", ".", "up+left2", ".", ".", "up+left3", ".", ".", "."}},
      {"side_jumps_with_more_keys", with_floor({}), 100, 160,
       {"up+right+right", ".", "up+left+left+left", ".", "up+right3+left", ".", ".", "."}},
      {"side_jumps_blocked", with_floor({"0000000100000000", "0000000100000000", "0000000100000000"}), 100, 160,
       {"up+right", ".", "right", "up+right", ".", "left", "up+left+right", ".", "."}},
      {"side_jumps_from_a_straddle", with_floor({}), 100, 160, {"right", "up+right", ".", "left", "up+left", "."}},
      {"side_jumps_at_the_edges", with_floor({}), 20, 160,
       {"left", "up+left", ".", "up+left+left", "."}},
      {"side_jump_to_the_right_edge", with_floor({}), 280, 160, {"right", "up+right+right", "."}},
  };
}

class MovesOnScreen : public ::testing::TestWithParam<MovesCase> {};

// Needs the run directory with the sprite files; without the variable it fails rather than skips.
TEST_P(MovesOnScreen, LeaveOnlyTheStageAndTheHero) {
  const char* run = std::getenv("KELPO_RUN_DIR");
  ASSERT_NE(run, nullptr);
  const SpriteSet art = stage_tools::load_sprites(run);
  stage_tools::PlayRig rig(art);
  std::vector<DrawCall> log;
  rig.pc.draw_log = &log;
  const MovesCase& c = GetParam();
  const std::vector<std::string_view>& rows = c.rows;
  StageMap map;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int column = 1; column <= 16; ++column) {
      const char ch = rows[r][static_cast<std::size_t>(column - 1)];
      // Map cells count from 1, row after row: r = 9, column 1 is cell 145 and the last one 160.
      // Each string must have 16 characters, as the index is not checked.
      map[16 * static_cast<int>(r) + column] = static_cast<TileCode>(ch - '0');
    }
  }
  rig.game.stage.map = map;
  rig.game.hero.x = static_cast<std::int16_t>(c.x);
  rig.game.hero.y = static_cast<std::int16_t>(c.y);
  clear_screen(rig.pc);
  draw_stage(rig.pc, map, rig.game.sprites);
  // Drawn after the stage, which would otherwise cover him, and with the same image that last
  // starts from below.
  put_image(rig.pc, c.x, c.y, rig.game.sprites.hero_stand_right, DrawMode::Copy);

  // The order must match expected_poses below, since an image found here is looked up there by its
  // index.
  const std::vector<const Image*> poses{&rig.game.sprites.hero_stand_left, &rig.game.sprites.hero_walk_left,
                                        &rig.game.sprites.hero_stand_right, &rig.game.sprites.hero_walk_right,
                                        &rig.game.sprites.hero_air_right,   &rig.game.sprites.hero_air_left,
                                        &rig.game.sprites.hero_jump_right,  &rig.game.sprites.hero_jump_left};
  // A second platform draws what the screen should be.
  stage_tools::PlayRig expected(art);
  const Image* last = &rig.game.sprites.hero_stand_right;
  std::pair<int, int> last_at{c.x, c.y};
  int pass_number = 0;
  for (const char* text : c.passes) {
    ++pass_number;
    // Empties the log of the setup or the previous pass, while last and last_at keep their values
    // for a pass that draws no hero.
    log.clear();
    ASSERT_EQ(stage_tools::play_pass(rig, stage_tools::parse_pass(text)), stage_tools::PassOutcome::Played)
        << "pass " << pass_number << " " << text;
    // A pass that leaves him where he was (standing straddled) draws nothing.
    for (const DrawCall& d : log) {
      // Xor draws erase, so only a Copy can leave an image standing. The search in poses keeps out
      // draws of anything but the hero.
      if (d.mode == DrawMode::Copy && std::find(poses.begin(), poses.end(), d.image) != poses.end()) {
        last = d.image;
        last_at = {d.x, d.y};
      }
    }
    EXPECT_EQ(last_at, (std::pair<int, int>{rig.game.hero.x, rig.game.hero.y})) << "pass " << pass_number;
    clear_screen(expected.pc);
    draw_stage(expected.pc, map, expected.game.sprites);
    // The two rigs hold their sprites at different addresses, so the index carries the pose
    // across. The search always succeeds, because last only ever points to one of the poses.
    const auto pose = std::find(poses.begin(), poses.end(), last) - poses.begin();
    const Image* const expected_poses[] = {&expected.game.sprites.hero_stand_left, &expected.game.sprites.hero_walk_left,
                                           &expected.game.sprites.hero_stand_right, &expected.game.sprites.hero_walk_right,
                                           &expected.game.sprites.hero_air_right,   &expected.game.sprites.hero_air_left,
                                           &expected.game.sprites.hero_jump_right,  &expected.game.sprites.hero_jump_left};
    // Uses the hero's own coordinates, not last_at, so the picture follows the game's state.
    put_image(expected.pc, rig.game.hero.x, rig.game.hero.y, *expected_poses[pose], DrawMode::Copy);
    for (int y = 0; y < screen_height; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * screen_width + x);
        // Stops at the first differing pixel, as one misplaced image could otherwise report
        // hundreds. The index runs row by row: with 320 pixels a row, (5, 2) is 645.
        ASSERT_EQ(rig.pc.framebuffer[i], expected.pc.framebuffer[i])
            << "pass " << pass_number << " " << text << ": pixel (" << x << ", " << y << "), hero at (" << rig.game.hero.x
            << ", " << rig.game.hero.y << ")";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, MovesOnScreen, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo
