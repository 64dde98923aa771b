// The menu: its scene, the cursor, the three entries and their limits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/game_fixture.h"

namespace kelpo::testing {
namespace {

// Drives run_menu and move_cursor with scripted keys and checks what was drawn, what was traced
// and how the run stopped. Keys are tied to the number of the keyboard read that receives them, so
// they must be set before the menu runs; with none left, the bot waits out its limit and ends the
// run. Draw calls are reduced to image, place and mode, which lets a whole scene be compared in
// one step without its ticks. The last test compares complete traces, ticks included, to show that
// two ways of picking a stage play alike.
struct Placed {
  const Image* image;
  int x;
  int y;
  DrawMode mode;
  bool operator==(const Placed&) const = default;
};

// The count lets a test compare just the opening of a log that goes on growing, as the menu's does
// while it waits for a key. A log shorter than asked for gives a shorter list, not an error.
std::vector<Placed> placed(const std::vector<DrawCall>& calls, std::size_t from = 0, std::size_t count = SIZE_MAX) {
  std::vector<Placed> out;
  for (std::size_t i = from; i < calls.size() && out.size() < count; ++i) {
    out.push_back({calls[i].image, calls[i].x, calls[i].y, calls[i].mode});
  }
  return out;
}

std::vector<Key> keys_of(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) {
    if (c == 'D') keys.push_back(key_down);
    if (c == 'U') keys.push_back(key_up);
    if (c == 'A') keys.push_back(key_enter);
    if (c == 'x') keys.push_back(Key{'x', 0});
  }
  return keys;
}

// One key a read from the menu's first read on.
void type_at_menu_reads(GameRig& rig, const std::string& text) {
  // Reads are numbered from 1. "DA" puts down in read 1 and Enter in read 2.
  std::uint64_t read = 1;
  for (Key key : keys_of(text)) rig.bot.at_read[read++] = {key};
}

TEST(Menu, DrawsTheSceneThenTheCursorThenThePictureOnTheFirstPass) {
  GameRig rig;
  rig.as_after_start_up();
  const SpriteSet& s = rig.game.sprites;
  ASSERT_TRUE(rig.ends_in([&] { run_menu(rig.game); }));

  // Twenty draws in all: the hero, sixteen floor tiles from x=0 to 300, the title, the cursor and
  // the menu picture.
  std::vector<Placed> expected{{&s.hero_stand_right, 0, 160, DrawMode::Copy}};
  for (int x = 0; x <= 300; x += 20) expected.push_back({&s.tile_images[2], x, 180, DrawMode::Copy});
  expected.push_back({&s.title_picture, 30, 0, DrawMode::Copy});
  expected.push_back({&s.menu_cursor, 104, 104, DrawMode::Copy});
  expected.push_back({&s.menu_picture, 120, 102, DrawMode::Copy});
  EXPECT_EQ(placed(rig.draws, 0, expected.size()), expected);

  // The scene goes up on a black screen; the cursor after the fade-in.
  EXPECT_EQ(rig.pc.dac[5], (Rgb{40, 40, 40}));
  const auto title = rig.draws_of(s.title_picture);
  const auto cursor = rig.draws_of(s.menu_cursor);
  // Both draws carry their tick, and the distance of at least 7 is the time the fade-in takes
  // between them.
  EXPECT_GE(cursor.front()->tick - title.front()->tick, 7U);
  // The picture is drawn again on every pass of the key loop.
  EXPECT_GT(rig.draws_of(s.menu_picture).size(), 10U);
  EXPECT_EQ(rig.bot.events(), std::vector<std::string>{"menu"});
}

class MoveCursorTest : public ::testing::TestWithParam<int> {};

// Copying the cursor into a slot and then drawing it again with Xor leaves zero there, whatever
// the slot held before. The move therefore needs no knowledge of where the old cursor stood.
TEST_P(MoveCursorTest, ErasesAllThreeSlotsThenDrawsTheChosenOne) {
  GameRig rig;
  rig.as_after_start_up();
  const Image* cursor = &rig.game.sprites.menu_cursor;
  move_cursor(rig.game, static_cast<std::int16_t>(GetParam()));
  const std::vector<Placed> expected{
      {cursor, 104, 104, DrawMode::Copy}, {cursor, 104, 112, DrawMode::Copy}, {cursor, 104, 120, DrawMode::Copy},
      {cursor, 104, 104, DrawMode::Xor},  {cursor, 104, 112, DrawMode::Xor},  {cursor, 104, 120, DrawMode::Xor},
      {cursor, 104, 96 + 8 * GetParam(), DrawMode::Copy}};
  EXPECT_EQ(placed(rig.draws), expected);
  // Exactly one cursor left on screen: its colour (24) in one slot only.
  for (int slot = 1; slot <= 3; ++slot) {
    // Slot n starts at y = 96 + 8n, so slot 2 is at 112. Colour 24 comes from the fixture, where
    // the cursor is the 24th sprite and each sprite's colour is its position in the list.
    EXPECT_EQ(rig.pc.framebuffer[static_cast<std::size_t>((96 + 8 * slot) * 320 + 104)], slot == GetParam() ? 24 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, MoveCursorTest, ::testing::Values(1, 2, 3));

// cursor_moves counts the keys that changed the entry. In DDUUUA the last up meets the upper
// limit, so five arrow keys make four moves.
struct MenuKeys {
  const char* name;
  const char* keys;  // D down, U up, A Enter, x another key
  int entry;
  int cursor_moves;
};

// Named by its case in test listings.
void PrintTo(const MenuKeys& c, std::ostream* out) { *out << c.name; }

class MenuKeysTest : public ::testing::TestWithParam<MenuKeys> {};

TEST_P(MenuKeysTest, ChoosesTheEntryUnderTheCursor) {
  GameRig rig;
  rig.as_after_start_up();
  rig.data.stages(fixtures::stage_file({fixtures::stage(1, 0, 140, {"0", "0", "0", "0", "0", "0", "0", "0", "1111111111111111", "0"})}));
  type_at_menu_reads(rig, GetParam().keys);
  // The run ends inside the chosen entry, by its quit or by the bot giving up, so the menu is not
  // built a second time and no further cursor draws enter the count below.
  ASSERT_TRUE(rig.ends_in([&] { run_menu(rig.game); }));

  const auto events = rig.bot.events();
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[0], "menu");
  EXPECT_EQ(events[1], "choose entry=" + std::to_string(GetParam().entry));
  // Each move redraws the three slots' erasure once; at the limits nothing is drawn.
  EXPECT_EQ(rig.draws_of(rig.game.sprites.menu_cursor).size(), 1U + 7U * GetParam().cursor_moves);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeysTest,
    ::testing::Values(MenuKeys{"enter_at_once_plays", "A", 1, 0}, MenuKeys{"up_on_the_first_entry", "UUA", 1, 0},
                      MenuKeys{"down_to_the_picture", "DA", 2, 1}, MenuKeys{"down_past_the_last", "DDDDDA", 3, 2},
                      MenuKeys{"down_and_back_up", "DDUUUA", 1, 4}, MenuKeys{"other_keys_ignored", "xDxxA", 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Menu, QuitReturnsToTheClearedTextScreenAndEndsWithStatusZero) {
  GameRig rig;
  rig.as_after_start_up();
  open_text_file(rig.pc, "ind\\kelpo.stg", 3);  // every open file is closed on the way out
  type_at_menu_reads(rig, "DDA");
  ASSERT_TRUE(rig.ends_in([&] { run_menu(rig.game); }));
  // The bot also gives up with status 0, so this alone does not prove a quit; the last trace line
  // checked below does.
  EXPECT_EQ(rig.status, 0);
  EXPECT_EQ(rig.pc.mode, ScreenMode::Text80x25);
  EXPECT_TRUE(rig.pc.files.open.empty());
  // ASSERT stops at the first wrong cell instead of reporting the whole screen.
  for (const TextCell& cell : rig.pc.text.cells) ASSERT_EQ(cell.character, ' ');
  const auto events = rig.bot.events();
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[events.size() - 2], "screen mode=text");
  EXPECT_EQ(events.back(), "quit");
}

TEST(Menu, IsRebuiltFromItsFirstStepAfterThePictureScreen) {
  GameRig rig;
  rig.as_after_start_up();
  type_at_menu_reads(rig, "DA");
  // This key leaves the picture screen. No key is left for the second menu, so the bot ends the
  // run there.
  rig.bot.answers.push_back({"picture", Key{'x', 0}});
  ASSERT_TRUE(rig.ends_in([&] { run_menu(rig.game); }));
  EXPECT_EQ(rig.bot.events(), (std::vector<std::string>{"menu", "choose entry=2", "picture", "menu"}));
  EXPECT_EQ(rig.draws_of(rig.game.sprites.title_picture).size(), 2U);
  // menu_choice starts at 1 again: the first cursor of the new menu is in slot 1.
  const auto cursor = rig.draws_of(rig.game.sprites.menu_cursor);
  // The down key had left the last cursor of the first menu at 112, so 104 can only come from the
  // new one.
  EXPECT_EQ(cursor.back()->y, 104);
}

}  // namespace
}  // namespace kelpo::testing

namespace kelpo::testing {
namespace {

// Jouer, then ten seconds of nothing: the bot gives up.
std::string played_from_menu(GameRig& rig) {
  // The three stages start at x=0, 20 and 40, so the trace shows which one was played. The caller
  // sets its stage choice on the rig beforehand.
  rig.as_after_start_up();
  const std::vector<std::string> rows{"0", "0", "0", "0", "0", "0", "0", "0", "1111111111111111", "0"};
  rig.data.stages(fixtures::stage_file({fixtures::stage(1, 0, 140, rows, "Un"), fixtures::stage(2, 20, 140, rows, "Deux"),
                                        fixtures::stage(3, 40, 140, rows, "Le trois")}));
  type_at_menu_reads(rig, "A");
  // EXPECT, because the ASSERT macros return without a value and cannot stand in a function that
  // returns a string.
  EXPECT_TRUE(rig.ends_in([&] { run_menu(rig.game); }));
  return rig.bot.trace_text();
}

TEST(Menu, AStagePickedOutsideTheGameStartsItExactlyAsStageNDoes) {
  GameRig by_option;
  by_option.game.first_stage = 3;
  const std::string expected = played_from_menu(by_option);

  GameRig by_pick;
  std::vector<NowPlaying> told;
  by_pick.game.host.now_playing = [&](const NowPlaying& now) { told.push_back(now); };
  by_pick.game.host.picked_stage = [] { return 3; };
  // The text includes the ticks, so the picked stage must start at the same moment as well, and
  // the calls to the host must leave nothing in the trace.
  EXPECT_EQ(played_from_menu(by_pick), expected);
  // Guards against two runs that agree because both began at the wrong stage.
  EXPECT_NE(expected.find("stage n=3 x=40 y=140"), std::string::npos) << expected;
  EXPECT_EQ(told, (std::vector<NowPlaying>{{Scene::Menu, 0, ""}, {Scene::None, 0, ""}, {Scene::Stage, 3, "Le trois"}}));

  GameRig unpicked;
  // A pick of 0 stands for no pick, and first_stage decides again.
  unpicked.game.host.picked_stage = [] { return 0; };
  unpicked.game.first_stage = 3;
  EXPECT_EQ(played_from_menu(unpicked), expected) << "no pick: --stage as ever";
}

}  // namespace
}  // namespace kelpo::testing
