// The defeat screen, the victory sequence and the picture screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"

namespace kelpo::testing {
namespace {

// Calls the victory, picture and defeat screens directly, each on a rig prepared as the game would
// leave it, and checks their draw calls, ticks, palette and keys. Keys already in the buffer are
// typed with type_key before the call, while those that must arrive during a wait are queued as
// answers to a trace line. Where neither is given, ends_in returning true proves that the screen
// waited, because the bot ended the run.
TEST(VictorySequence, BlinksNineTimesSevenTicksOnSevenOffThenShowsItsScreens) {
  GameRig rig;
  rig.as_after_start_up();  // the last stage is on screen
  open_text_file(rig.pc, "ind\\kelpo.stg", stage_file_number);
  rig.bot.answers.push_back({"victory", key_enter});
  victory_sequence(rig.game);

  const SpriteSet& s = rig.game.sprites;
  const auto blinks = rig.draws_of(s.victory_picture);
  ASSERT_EQ(blinks.size(), 19U) << "shown once for the fade-in, then nine blinks";
  for (const DrawCall* call : blinks) {
    EXPECT_EQ(call->x, 100);
    EXPECT_EQ(call->y, 85);
  }
  for (int i = 0; i < 9; ++i) {
    // Draw 0 belongs to the fade-in, so blink i has its on at 1 + 2i and its off at 2 + 2i; blink
    // 8 uses 17 and 18, the last of the 19.
    const DrawCall& on = *blinks[static_cast<std::size_t>(1 + 2 * i)];
    const DrawCall& off = *blinks[static_cast<std::size_t>(2 + 2 * i)];
    EXPECT_EQ(on.mode, DrawMode::Copy);
    EXPECT_EQ(off.mode, DrawMode::Xor);
    EXPECT_EQ(off.tick - on.tick, 7U) << "blink " << i;
    if (i > 0) {
      // Index 2i is the off of the blink before: for blink 1, on is draw 3 and the previous off is
      // draw 2.
      EXPECT_EQ(on.tick - blinks[static_cast<std::size_t>(2 * i)]->tick, 7U) << "blink " << i;
    }
  }
  const auto thanks = rig.draws_of(s.thanks_picture);
  const auto end = rig.draws_of(s.end_picture);
  ASSERT_EQ(thanks.size(), 1U);
  ASSERT_EQ(end.size(), 1U);
  EXPECT_EQ(std::pair(thanks[0]->x, thanks[0]->y), std::pair(45, 90));
  EXPECT_EQ(std::pair(end[0]->x, end[0]->y), std::pair(135, 80));
  EXPECT_GT(thanks[0]->tick, blinks.back()->tick + 50U) << "the picture file is shown 50 ticks between";
  EXPECT_GT(end[0]->tick, thanks[0]->tick + 120U);

  EXPECT_TRUE(rig.pc.files.open.empty()) << "the stage file is closed";
  EXPECT_TRUE(rig.pc.keyboard.buffer.empty()) << "the key that ended it does not reach the menu";
  // The picture file's colours stay where they are brighter than the game's.
  EXPECT_EQ(rig.pc.dac[200], (Rgb{63, 63, 63}));
  EXPECT_EQ(rig.pc.dac[1], (Rgb{40, 40, 40}));
}

TEST(VictorySequence, KeysTypedBeforeItsLastScreenDoNotEndTheWait) {
  GameRig rig;
  rig.as_after_menu();
  for (int i = 0; i < 3; ++i) type_key(rig.pc, Key{'k', 0});
  EXPECT_TRUE(rig.ends_in([&] { victory_sequence(rig.game); })) << "it must wait for a new key";
  // The old keys are still in the buffer: the wait neither accepts them nor takes them out.
  EXPECT_EQ(rig.pc.keyboard.buffer.size(), 3U);
}

TEST(PictureScreen, FramesThePictureWithTileFiveInItsOrder) {
  GameRig rig;
  rig.as_after_menu();
  // Replaces the fixture's picture of 6 by 4, which the frame would cover completely.
  write_file(rig.data.path / "tiles" / "kelpon.bmp", bmp_file(40, 40));
  type_key(rig.pc, Key{'k', 0});  // already waiting: the screen ends right after its fade-in
  picture_screen(rig.game);

  const Image* tile = &rig.game.sprites.tile_images[5];
  std::vector<std::pair<int, int>> expected;
  // Top and bottom alternate along x, then left and right along y. The corners come up in both
  // loops and are drawn twice, for 52 draws in all.
  for (int x = 0; x <= 300; x += 20) {
    expected.emplace_back(x, 0);
    expected.emplace_back(x, 180);
  }
  for (int y = 0; y <= 180; y += 20) {
    expected.emplace_back(0, y);
    expected.emplace_back(300, y);
  }
  std::vector<std::pair<int, int>> drawn;
  for (const DrawCall& call : rig.draws) {
    EXPECT_EQ(call.image, tile);
    EXPECT_EQ(call.mode, DrawMode::Copy);
    drawn.emplace_back(call.x, call.y);
  }
  EXPECT_EQ(drawn, expected);
  // The picture at (50, 0) shows inside the frame; the frame covers its top.
  const auto pixel = [&](int x, int y) { return rig.pc.framebuffer[static_cast<std::size_t>(y * 320 + x)]; };
  // The picture covers x 50 to 89 and y 0 to 39, and the frame hides its first 20 rows. So (50, 0)
  // shows the tile, (60, 30) the picture, and (100, 30) the bare background.
  EXPECT_EQ(pixel(50, 0), 11) << "tile 5's colour";
  EXPECT_TRUE(pixel(60, 30) == 200 || pixel(60, 30) == 201);
  EXPECT_EQ(pixel(100, 30), 0);
  EXPECT_TRUE(rig.pc.keyboard.buffer.empty()) << "the waiting key is taken";
  EXPECT_EQ(rig.bot.events(), std::vector<std::string>{"picture"});
  EXPECT_TRUE(rig.pc.files.open.empty());
}

TEST(PictureScreen, WaitsForAKeyWhenNoneIsWaiting) {
  GameRig rig;
  rig.as_after_menu();
  EXPECT_TRUE(rig.ends_in([&] { picture_screen(rig.game); }));
}

TEST(DefeatScreen, WaitsForEnterThenRedrawsTheStageWithTheHeroFirst) {
  GameRig rig;
  rig.as_after_start_up();  // the stage is on screen
  Game& game = rig.game;
  game.stage.map[1] = 3;
  // The map counts from 1, row by row with 16 cells each: cell 160 is column 15 of row 9, drawn at
  // (300, 180). Cells left at zero draw nothing, which keeps the log at four entries.
  game.stage.map[160] = 9;
  game.stage.start_x = 40;
  game.stage.start_y = 60;
  game.hero.x = 200;
  game.hero.y = 180;
  // A recognisable value, so that a key stored by the defeat screen would show.
  game.current_key = escape_key_string;
  type_key(rig.pc, Key{'a', 0});
  type_key(rig.pc, key_right);
  rig.bot.answers.push_back({"defeat", key_enter});
  defeat_screen(game);

  const SpriteSet& s = game.sprites;
  ASSERT_EQ(rig.draws.size(), 4U);
  EXPECT_EQ(rig.draws[0].image, &s.defeat_picture);
  EXPECT_EQ(std::pair(rig.draws[0].x, rig.draws[0].y), std::pair(110, 80));
  EXPECT_EQ(rig.draws[1].image, &s.hero_stand_right);
  EXPECT_EQ(std::pair(rig.draws[1].x, rig.draws[1].y), std::pair(40, 60));
  EXPECT_EQ(rig.draws[2].image, &s.tile_images[3]);
  EXPECT_EQ(rig.draws[3].image, &s.tile_images[9]);
  EXPECT_EQ(std::pair(rig.draws[3].x, rig.draws[3].y), std::pair(300, 180));

  EXPECT_EQ(game.hero.x, 40);
  EXPECT_EQ(game.hero.y, 60);
  EXPECT_EQ(game.current_key, escape_key_string) << "the keys of the screen are not the game's";
  // The bot types Enter during the first read, behind the two keys already waiting, so the third
  // read is the one that gets it.
  EXPECT_EQ(rig.pc.keyboard_reads, 3U) << "the letter and the cursor key were read and dropped";
  EXPECT_EQ(rig.pc.dac[1], (Rgb{40, 40, 40}));
}

}  // namespace
}  // namespace kelpo::testing
