// The intro screen, the sprite loading and the way into graphics mode.
#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_fixture.h"

namespace kelpo::testing {
namespace {

// Runs start_up on a simulated PC and checks what it leaves behind: text cells, screen mode,
// palette, framebuffer, keyboard reads and the GameError it throws. The layout test types no key,
// so the intro is still on show when its cells are read. The other tests type keys beforehand or
// take data files away, then look at how far start-up came: text mode means it stopped at the
// intro, graphics mode that it got past Enter. Each run has its own GameRig, so typed keys and
// removed files do not carry over.
constexpr std::uint8_t white_on_red = 0x4F;
// The high digit is the background and the low one the foreground: 0x0F is white on colour 0, 0x4F
// white on colour 4, the entry the fade test looks up.
constexpr std::uint8_t white_on_black = 0x0F;

// Rows and columns count from 1 as in the layout, while cells is one flat array from 0: with 80
// columns, row 2, column 1 is cell 80. In the returned string, column n is therefore at index n -
// 1.
std::string row_text(const Platform& pc, int row) {
  std::string text;
  for (int column = 1; column <= text_columns; ++column) {
    text.push_back(static_cast<char>(pc.text.cells[static_cast<std::size_t>((row - 1) * text_columns + column - 1)].character));
  }
  return text;
}

std::uint8_t attribute_at(const Platform& pc, int row, int column) {
  return pc.text.cells[static_cast<std::size_t>((row - 1) * text_columns + column - 1)].attribute;
}

std::string repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

// The box rows as the layout table gives them; '?' marks a field whose text is the game's own.
std::string frame_row(const std::string& inside, int trailing) {
  // The left border falls in column 7 and, with 65 characters inside, the right one in column 73.
  // Trailing spaces count as written cells: 5 of them make the row 78 long.
  return repeat(6, ' ') + '\xb3' + inside + '\xb3' + repeat(trailing, ' ');
}

struct FieldRow {
  int row;
  int lead;  // spaces before the text
  int first_column;
  int width;
};

// Bytes the text screen can show for French: printable ASCII and CP437's accented letters.
bool is_french_text(std::uint8_t c) {
  // Takes an unsigned byte because a plain char may be signed, and the accented codes from 128 up
  // would then compare as negative.
  static const std::set<std::uint8_t> accents{128, 129, 130, 131, 133, 135, 136, 137, 138, 139, 140, 144, 147, 148, 150, 151};
  return (c >= 32 && c < 127) || accents.count(c) == 1;
}

TEST(StartUp, IntroScreenFollowsTheLayoutCellByCell) {
  GameRig rig;
  ASSERT_TRUE(rig.ends_in([&] { start_up(rig.game); })) << "no Enter: the intro keeps waiting";
  const Platform& pc = rig.pc;

  const std::string bar = repeat(29, ' ') + "Tromblevix Super kelpo" + repeat(29, ' ');
  ASSERT_EQ(bar.size(), 80U);
  const std::string edge = repeat(14, ' ') + "+" + repeat(34, '-') + "+" + repeat(15, ' ');
  // An empty string means the text is not compared here. Rows 3 and 4 are truly blank; the four
  // field rows are examined in the second loop.
  const std::vector<std::string> fixed{
      bar,
      "Chargement des sprites...",
      "",
      "",
      repeat(6, ' ') + '\xda' + repeat(65, '\xc4') + '\xbf' + repeat(4, ' '),
      "",  // credit field
      "",  // year field
      frame_row(repeat(65, ' '), 5),
      "",  // label field
      frame_row(edge, 0),
      "",  // address field
      frame_row(edge, 0),
      frame_row(repeat(65, ' '), 0),
      repeat(6, ' ') + '\xc0' + repeat(65, '\xc4') + '\xd9' + repeat(5, ' '),
  };
  // How many cells each row writes, trailing spaces included. Row 5 is 6 + 1 + 65 + 1 + 4 = 77,
  // one less than row 14, which ends in 5 spaces.
  const std::vector<int> lengths{80, 25, 0, 0, 77, 78, 78, 78, 73, 73, 73, 73, 73, 78};

  for (int row = 1; row <= text_rows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string text = row_text(pc, row);
    const int length = row <= 14 ? lengths[static_cast<std::size_t>(row - 1)] : 0;
    const std::string& expected = row <= 14 ? fixed[static_cast<std::size_t>(row - 1)] : std::string();
    if (!expected.empty()) {
      EXPECT_EQ(text.substr(0, expected.size()), expected);
    }
    // A length of 80 is still a valid start for substr and gives an empty string, so the full
    // first row passes without a special case.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(length)), repeat(80 - length, ' ')) << "nothing past the row";
    // Attributes are checked only over the written length, which also covers the field rows whose
    // text was skipped above.
    for (int column = 1; column <= length; ++column) {
      EXPECT_EQ(attribute_at(pc, row, column), row == 1 ? white_on_red : white_on_black) << "column " << column;
    }
  }

  // The rows with the game's own texts: frame and widths fixed, the text within its field.
  for (const FieldRow& f : {FieldRow{6, 1, 8, 65}, FieldRow{7, 1, 8, 65}, FieldRow{9, 1, 8, 65},
                            FieldRow{11, 2, 23, 34}}) {
    SCOPED_TRACE("field of row " + std::to_string(f.row));
    const std::string text = row_text(pc, f.row);
    EXPECT_EQ(text.substr(0, 6), repeat(6, ' '));
    EXPECT_EQ(text[6], '\xb3');
    // Row 11 has an inner box as well: its sides are at indexes 21 and 56, around the 34
    // characters that start in column 23, index 22.
    if (f.row == 11) {
      EXPECT_EQ(text.substr(7, 14), repeat(14, ' '));
      EXPECT_EQ(text[21], '-');
      EXPECT_EQ(text[56], '-');
      EXPECT_EQ(text.substr(57, 15), repeat(15, ' '));
      EXPECT_EQ(text[72], '\xb3');
    } else {
      EXPECT_EQ(text[72], '\xb3');
    }
    const std::string field = text.substr(static_cast<std::size_t>(f.first_column - 1), static_cast<std::size_t>(f.width));
    EXPECT_EQ(field.substr(0, static_cast<std::size_t>(f.lead)), repeat(f.lead, ' '));
    EXPECT_NE(field[static_cast<std::size_t>(f.lead)], ' ') << "the text starts right after the lead";
    for (char c : field) EXPECT_TRUE(is_french_text(static_cast<std::uint8_t>(c))) << int(static_cast<std::uint8_t>(c));
  }
  EXPECT_NE(row_text(pc, 7).find('\x82'), std::string::npos) << "the e acute as code page 437 shows it";
}

struct IntroKeys {
  const char* name;
  std::vector<Key> keys;
  bool leaves;
};

// Named by its case in test listings.
void PrintTo(const IntroKeys& c, std::ostream* out) { *out << c.name; }

class IntroKeysTest : public ::testing::TestWithParam<IntroKeys> {};

// The keys are typed before start-up: they wait in the buffer while the sprites load.
TEST_P(IntroKeysTest, OnlyEnterLeavesEvenWhenTypedDuringLoading) {
  GameRig rig;
  for (Key key : GetParam().keys) type_key(rig.pc, key);
  const bool waited = rig.ends_in([&] { start_up(rig.game); });
  // ends_in gives true when start_up was still waiting, so leaving the intro is its opposite.
  EXPECT_EQ(!waited, GetParam().leaves);
  EXPECT_EQ(rig.pc.mode, GetParam().leaves ? ScreenMode::Graphics320x200 : ScreenMode::Text80x25);
  if (GetParam().leaves) {
    // Enter is the last key of each leaving case, so one read per key means that nothing was read
    // twice or after it: four keys, four reads.
    EXPECT_EQ(rig.pc.keyboard_reads, GetParam().keys.size()) << "every key before Enter read and dropped";
    EXPECT_TRUE(rig.pc.keyboard.buffer.empty());
  }
}

// The case with character 0 and scan code 28 must keep waiting: the character decides, not the
// scan code. The names become part of the test names, where gtest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, IntroKeysTest,
    ::testing::Values(IntroKeys{"enter", {key_enter}, true},
                      IntroKeys{"others_then_enter", {key_left, Key{'a', 0}, key_escape, key_enter}, true},
                      IntroKeys{"cursor_keys", {key_right, key_down, key_up}, false},
                      IntroKeys{"scan_code_of_enter_alone", {Key{0, 28}}, false},
                      IntroKeys{"space_and_esc", {key_space, key_escape}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, FadesTheIntroThenLoadsThePaletteOnTheClearedGraphicsScreen) {
  GameRig rig;
  type_key(rig.pc, key_enter);
  start_up(rig.game);

  const auto text_colours = power_on_palette(ScreenMode::Text80x25);
  // What the fade recorded is the intro's red (attribute colour 4 is DAC entry 4).
  EXPECT_EQ(rig.game.saved_palette.dac[4].red, text_colours[4].red);
  // Without this the comparison above would also hold if both values were zero.
  EXPECT_GT(rig.game.saved_palette.dac[4].red, 0);
  // Then the palette file's colours: entry i is (i, 255 - i, 128) scaled to 0..63.
  EXPECT_EQ(rig.pc.dac[0], (Rgb{0, 63, 32}));
  // Scaling drops the two low bits: entry 255 is (255, 0, 128), which becomes (63, 0, 32).
  EXPECT_EQ(rig.pc.dac[255], (Rgb{63, 0, 32}));
  for (std::uint8_t pixel : rig.pc.framebuffer) ASSERT_EQ(pixel, 0);
  EXPECT_EQ(rig.bot.events(), (std::vector<std::string>{"screen mode=text", "screen mode=graphics"}));
  EXPECT_TRUE(rig.pc.files.open.empty());
}

// Removing the files from the i-th on makes the i-th the one reported: the loads go in that order.
TEST(StartUp, LoadsTheTwentyFourImagesInTheirOrder) {
  // Taking away only one file would not prove the order. With all later ones gone too, a loader
  // that reached for any of them early would report that file instead.
  for (std::size_t first_missing = 0; first_missing < fake_sprites.size(); ++first_missing) {
    GameRig rig;
    for (std::size_t i = first_missing; i < fake_sprites.size(); ++i) {
      std::filesystem::remove(rig.data.path / "tiles" / sprite_roles()[i].file);
    }
    try {
      start_up(rig.game);
      // FAIL records the failure and returns from the test; it throws nothing the catch below
      // could take for the expected error.
      FAIL() << "start-up went on without " << sprite_roles()[first_missing].file;
    } catch (const GameError& error) {
      EXPECT_EQ(error.message, "File not found");
      // The error carries the DOS path with a backslash, although the file was removed through a
      // host path.
      EXPECT_EQ(error.file, std::string("tiles\\") + sprite_roles()[first_missing].file);
      EXPECT_EQ(rig.pc.mode, ScreenMode::Text80x25) << "reported on the intro screen";
    }
  }
}

// The mode tells how far start-up came: a missing tiles directory stops it on the text screen,
// missing palette data only after the switch to graphics.
struct MissingData {
  const char* name;
  const char* removed;
  const char* message;
  ScreenMode mode;
};

// Named by its case in test listings.
void PrintTo(const MissingData& c, std::ostream* out) { *out << c.name; }

class MissingDataTest : public ::testing::TestWithParam<MissingData> {};

TEST_P(MissingDataTest, StopsWithTheFileError) {
  GameRig rig;
  // remove_all takes a single file as well as a whole directory, so one field serves both kinds of
  // case.
  std::filesystem::remove_all(rig.data.path / GetParam().removed);
  // Enter has to be waiting, or the palette cases would never get past the intro to the file they
  // miss.
  type_key(rig.pc, key_enter);
  try {
    start_up(rig.game);
    FAIL() << "no error";
  } catch (const GameError& error) {
    EXPECT_EQ(error.message, GetParam().message);
    EXPECT_EQ(rig.pc.mode, GetParam().mode);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingDataTest,
    ::testing::Values(MissingData{"tiles_directory", "tiles", "Path not found", ScreenMode::Text80x25},
                      MissingData{"palette_file", "palettes/kelpo.pal", "File not found", ScreenMode::Graphics320x200},
                      MissingData{"palettes_directory", "palettes", "Path not found", ScreenMode::Graphics320x200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo::testing
