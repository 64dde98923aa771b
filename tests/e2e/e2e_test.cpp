// The real program, headless, driven by scripts and read back by its trace and shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "stage_text.h"

namespace kelpo::e2e {
namespace {

// Colours as Picture::at gives them, with red in the high byte: 0xRRGGBB.
constexpr std::uint32_t red = 0xAA0000;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;

// The count must not be negative: the cast would turn it into a huge size and the string's
// constructor would throw.
std::string repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

// Fills the text with blanks up to the width. A text longer than the width is cut to it without
// notice, so a field that outgrows its frame shows up as missing characters in the comparison.
std::string padded(const std::string& text, int width) {
  std::string out = text;
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

// The intro as the layout gives it, with the game's own texts in their fields.
std::vector<std::string> intro_layout() {
  // Each byte is one cell on the screen, so frame and accented characters are written as single
  // bytes. Spelled in UTF-8 they would take two or three places and shift the rest of the row.
  const std::string bar = "\xb3";
  // The inner box line fills the frame exactly: 14 + 1 + 34 + 1 + 15 = 65 cells. The title row
  // adds up in the same way, 29 + 22 + 29 = 80, the full width.
  const std::string edge = repeat(14, ' ') + "+" + repeat(34, '-') + "+" + repeat(15, ' ');
  return {
      repeat(29, ' ') + "Tromblevix Super kelpo" + repeat(29, ' '),
      "Chargement des sprites...",
      "",
      "",
      repeat(6, ' ') + "\xda" + repeat(65, '\xc4') + "\xbf",
      repeat(6, ' ') + bar + padded(" Un jeu de plateforme en 16 x 10 cases", 65) + bar,
      repeat(6, ' ') + bar + padded(" (c) 2026 l'\x82quipe kelpo", 65) + bar,
      repeat(6, ' ') + bar + repeat(65, ' ') + bar,
      repeat(6, ' ') + bar + padded(" Retrouvez-nous sur :", 65) + bar,
      repeat(6, ' ') + bar + edge + bar,
      repeat(6, ' ') + bar + repeat(14, ' ') + "-" + padded("  kelpo.example.org", 34) + "-" + repeat(15, ' ') + bar,
      repeat(6, ' ') + bar + edge + bar,
      repeat(6, ' ') + bar + repeat(65, ' ') + bar,
      repeat(6, ' ') + "\xc0" + repeat(65, '\xc4') + "\xd9",
  };
}

// A stage file of stages given as (start x, start y, ten rows of 16 digits),
// numbered in order.
struct StagePlan {
  // The start is in pixels while the rows are in tiles of 20 x 20 pixels: 16 digits make 320
  // across and ten rows make 200 down.
  int x;
  int y;
  std::vector<std::string> rows;
};

// Builds the text of a whole stage file, which tests write over a copy's ind/kelpo.stg or hand to
// --stages.
std::string stage_file(const std::vector<StagePlan>& plans) {
  std::vector<fixtures::Lines> stages;
  for (const StagePlan& plan : plans) {
    // The number is worked out before the stage is added, so the first plan becomes stage 1.
    stages.push_back(fixtures::stage(static_cast<int>(stages.size()) + 1, plan.x, plan.y, plan.rows));
  }
  return fixtures::joined(fixtures::stage_file(stages, "Stages of a test"));
}

// A row of '0' is open air and a row of '1' is ground to stand on, each 16 tiles wide.
const std::string sky = repeat(16, '0');
const std::string ground = repeat(16, '1');

// Ground starts at the ninth row, at y = 8 x 20 = 160. The hero is 20 pixels high, so a start at y
// = 140 puts the feet right on it and nothing falls. The tests use x = 300 for a stage that
// finishes at once, since 300 + 20 = 320 is the right edge; smaller values leave the hero in play.
StagePlan flat(int x) { return {x, 140, {sky, sky, sky, sky, sky, sky, sky, sky, ground, ground}}; }

// Compares the shot with the layout by cells, not against a kept picture: a blank must be pure
// background, and any other character must have some white in it. The shapes of the letters are
// not checked here.
TEST(Intro, ShowsTheLayoutCellByCellAndTheSameShotEveryTime) {
  Scratch scratch;
  const Outcome run = run_kelpo(scratch, "@1 shot intro.png\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // The script holds no key, so the run ends with the intro still up and the switch to text mode
  // as its one event.
  EXPECT_EQ(run.events(), std::vector<std::string>{"screen mode=text"});
  const Picture shot = read_png(scratch.path / "intro.png");
  // 80 columns of 9 pixels and 25 rows of 16 give 720 x 400. The loops below depend on this size,
  // hence the ASSERTs.
  ASSERT_EQ(shot.width, 720);
  ASSERT_EQ(shot.height, 400);

  const std::vector<std::string> layout = intro_layout();
  for (int row = 1; row <= 25; ++row) {
    // The layout has 14 rows; rows 15 to 25 count as empty and must be blank over the whole width.
    const std::string text = row <= 14 ? layout[static_cast<std::size_t>(row - 1)] : "";
    // The title row is the one with a coloured background.
    const std::uint32_t background = row == 1 ? red : black;
    for (int column = 1; column <= 80; ++column) {
      // Rows shorter than 80 characters are taken as blank to the right of their text.
      const char c = column <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(column - 1)] : ' ';
      // White pixels, and pixels that are neither white nor this row's background.
      int lit = 0;
      int other = 0;
      // Rows and columns count from 1, pixels from 0: row 2, column 3 covers y 16 to 31 and x 18
      // to 26.
      for (int y = 16 * (row - 1); y < 16 * row; ++y) {
        for (int x = 9 * (column - 1); x < 9 * column; ++x) {
          const std::uint32_t pixel = shot.at(x, y);
          lit += pixel == white ? 1 : 0;
          other += pixel != white && pixel != background ? 1 : 0;
        }
      }
      ASSERT_EQ(other, 0) << "row " << row << " column " << column << ": white on its background only";
      if (c == ' ') {
        ASSERT_EQ(lit, 0) << "row " << row << " column " << column << " should be blank";
      } else {
        ASSERT_GT(lit, 0) << "row " << row << " column " << column << " should show a character";
      }
    }
  }

  // A second run in a directory of its own must give the same file byte for byte, not just the
  // same pixels.
  Scratch again;
  ASSERT_EQ(run_kelpo(again, "@1 shot intro.png\n").status, 0);
  EXPECT_EQ(read_text(again.path / "intro.png"), read_text(scratch.path / "intro.png"));
}

struct IntroKeys {
  const char* name;
  const char* script;
  // Whether the run gets as far as the menu, which comes together with graphics mode.
  bool leaves;
};

// Named by its case in test listings.
void PrintTo(const IntroKeys& c, std::ostream* out) { *out << c.name; }

class IntroKeysTest : public ::testing::TestWithParam<IntroKeys> {};

// Both events are compared with the flag, so in the case without Enter neither may appear.
TEST_P(IntroKeysTest, OnlyEnterLeavesTheIntro) {
  Scratch scratch;
  const Outcome run = run_kelpo(scratch, GetParam().script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.has("menu"), GetParam().leaves);
  EXPECT_EQ(run.has("screen mode=graphics"), GetParam().leaves);
}

// A time with "@" counts reads of the keyboard, one without it counts ticks. In the first case all
// three keys are there at tick 0, before the intro asks for any: the first two must be dropped and
// the Enter behind them must still work.
INSTANTIATE_TEST_SUITE_P(
    Keys, IntroKeysTest,
    ::testing::Values(IntroKeys{"keys_typed_while_loading_then_enter", "0 key a\n0 key right\n0 key enter\n", true},
                      IntroKeys{"enter_later", "30 key enter\n", true},
                      IntroKeys{"cursor_keys_are_not_enter", "@1 key right\n@2 key down\n@3 key esc\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A way through the menu, the entry that has to be chosen at its end, and the start of the event
// that has to follow.
struct MenuCase {
  const char* name;
  const char* script;
  int entry;
  const char* next_event;
};

// Named by its case in test listings.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class MenuTest : public ::testing::TestWithParam<MenuCase> {};

// Looks at the event directly after the choice, so an entry that is chosen but does something else
// first fails too.
TEST_P(MenuTest, EnterActsOnTheEntryUnderTheCursor) {
  Scratch scratch;
  const Outcome run = run_kelpo(scratch, GetParam().script);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto events = run.events();
  const auto chosen = std::find(events.begin(), events.end(), "choose entry=" + std::to_string(GetParam().entry));
  ASSERT_NE(chosen, events.end()) << run.trace;
  // The choice may be the last event of a run that stopped there; without this check the next line
  // would read past the end.
  ASSERT_NE(chosen + 1, events.end());
  // Compared as a prefix, since a stage event goes on with the start position.
  EXPECT_EQ((chosen + 1)->rfind(GetParam().next_event, 0), 0U) << *(chosen + 1);
}

// Both ends of the menu are covered: up on entry 1 stays on 1, and four times down stops at 3
// instead of going round to the top.
INSTANTIATE_TEST_SUITE_P(
    Entries, MenuTest,
    ::testing::Values(MenuCase{"up_on_the_first_entry_plays", "@1 key enter\n@2 key up\n@3 key enter\n", 1, "stage n=1"},
                      MenuCase{"down_shows_the_picture", "@1 key enter\n@2 key down\n@3 key enter\n", 2, "picture"},
                      MenuCase{"down_stops_at_quit",
                               "@1 key enter\n@2 key down\n@3 key down\n@4 key down\n@5 key down\n@6 key enter\n", 3,
                               "screen mode=text"}),
    [](const auto& info) { return std::string(info.param.name); });

// The up at read 2 changes nothing on the first entry, the two downs lead to 2 and then 3, and
// Enter quits. The whole list of events is compared, so an extra screen change or a second menu
// event fails.
TEST(Menu, QuitEndsTheProgramInTextModeWithStatusZero) {
  Scratch scratch;
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key up\n@2 key down\n@3 key down\n@4 key enter\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.events(), (std::vector<std::string>{"screen mode=text", "screen mode=graphics", "menu",
                                                    "choose entry=3", "screen mode=text", "quit"}));
  EXPECT_EQ(run.err, "");
}

TEST(Menu, ShowsTheSceneWithTheCursorOnTheFirstEntry) {
  Scratch scratch;
  // No cursor key is sent before the shot, so the cursor is still where the menu puts it.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@3 shot menu.png\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture shot = read_png(scratch.path / "menu.png");
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(shot.height, 200);
  // The ground row is one tile repeated along the bottom.
  bool lit = false;
  // Tiles are 20 pixels wide, so every pixel of the bottom 20 lines must equal the one 20 further
  // right. An all-black row would pass that as well, which is why at least one lit pixel is asked
  // for.
  for (int y = 180; y < 200; ++y) {
    for (int x = 0; x + 20 < 320; ++x) {
      ASSERT_EQ(shot.at(x, y), shot.at(x + 20, y)) << x << "," << y;
      lit = lit || shot.at(x, y) != black;
    }
  }
  EXPECT_TRUE(lit);
  // The cursor stands in the first slot only.
  const auto slot_lit = [&](int top) {
    // A slot is the 8 lines from the given top, at x 104 to 119. The three slots follow each other
    // directly, at 104, 112 and 120.
    for (int y = top; y < top + 8; ++y) {
      for (int x = 104; x < 120; ++x) {
        if (shot.at(x, y) != black) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(slot_lit(104));
  EXPECT_FALSE(slot_lit(112));
  EXPECT_FALSE(slot_lit(120));
}

// The shots the victory run takes on its way, at times of the kept script:
// the intro, the menu, and the first stage before its first key.
constexpr const char* victory_shots[][2] = {{"5", "victory_intro.png"}, {"100", "victory_menu.png"},
                                            {"190", "victory_stage.png"}};

// Plays the shipped stages from start to end and checks the run twice: exactly, against the kept
// trace and shots, and loosely, against milestones worked out from the stage file. The second
// check still says something after the kept files have been rewritten.
TEST(Game, TheKeptScriptPlaysEveryShippedStageToTheVictoryAndBackToTheMenu) {
  Scratch scratch;
  std::string script = read_text(source_dir() / "tests" / "e2e" / "victory.script");
  // Puts the shots into the scratch copy of the script, so the kept script itself holds no file
  // names of this test.
  for (const auto& [tick, file] : victory_shots) script += std::string(tick) + " shot " + file + "\n";
  write_text(scratch.path / "victory.script", script);
  Outcome run = run_kelpo_raw(scratch, {"--headless", "--data", run_dir().string(), "--script",
                                        (scratch.path / "victory.script").string(), "--trace", "-", "--shots",
                                        scratch.path.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // events() reads the trace field, and this run sent its trace to standard output, so it has to
  // be put there before events() is used.
  run.trace = run.out;  // the trace on standard output

  // The whole run, event by event, and the shots pixel by pixel: kept in
  // tests/fixtures, rewritten with KELPO_REWRITE_KEPT=1 when they move on purpose.
  EXPECT_TRUE(fixtures::same_as_kept("victory_trace.txt", run.trace)) << "the victory run's trace moved";
  for (const auto& [tick, file] : victory_shots) {
    EXPECT_TRUE(fixtures::same_as_kept(file, read_text(scratch.path / file))) << "the shot at tick " << tick << " moved";
  }

  // The number of stages is counted in the shipped file, by lines that start with "[ STG", so a
  // new stage changes what is expected without a change here.
  std::size_t shipped = 0;
  std::istringstream stages(read_text(run_dir() / "ind" / "kelpo.stg"));
  for (std::string line; std::getline(stages, line);) shipped += line.rfind("[ STG", 0) == 0 ? 1 : 0;
  // With no stage found, the expected list would hold a victory without any play.
  ASSERT_GT(shipped, 0U);

  // The order of the large steps, with hero moves and menu choices left out. Defeats are kept in,
  // though none is expected, so a script that loses a life on the way fails.
  std::vector<std::string> milestones;
  for (const std::string& event : run.events()) {
    // Cuts the start position off: "stage n=1 x=100 y=140" becomes "stage n=1". The text is kept
    // whole if there is no " x=".
    if (event.rfind("stage", 0) == 0) milestones.push_back(event.substr(0, event.find(" x=")));
    if (event == "victory" || event == "defeat" || event.rfind("game-over", 0) == 0 || event == "menu") {
      milestones.push_back(event);
    }
  }
  std::vector<std::string> expected{"menu"};
  for (std::size_t n = 1; n <= shipped; ++n) expected.push_back("stage n=" + std::to_string(n));
  expected.insert(expected.end(), {"victory", "game-over reason=victory", "menu"});
  EXPECT_EQ(milestones, expected);
}

TEST(Game, ADefeatRestartsTheSameStageFromItsStart) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  // The hero starts over a shaft down to the bottom row.
  StagePlan shaft{100, 140, {sky, sky, sky, sky, sky, sky, sky, sky, "1111101111111111", "1111101111111111"}};
  write_text(data / "ind" / "kelpo.stg", stage_file({shaft, flat(0)}));
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key enter\n@6 key a\n@7 key enter\n",
                            {"--data", data.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto events = run.events();
  // The second fall starts from the stage's own start again, with y = 160 as its first position.
  // There is no second "stage" event: a restart does not announce the stage anew.
  const std::vector<std::string> expected{
      "stage n=1 x=100 y=140",
      "hero x=100 y=160 facing=0 airborne=1 landing=1",
      "hero x=100 y=180 facing=0 airborne=1 landing=1",
      "defeat",
      "hero x=100 y=160 facing=0 airborne=1 landing=1",
      "hero x=100 y=180 facing=0 airborne=1 landing=1",
      "defeat",
  };
  const auto first = std::find(events.begin(), events.end(), expected.front());
  ASSERT_NE(first, events.end()) << run.trace;
  // Compares everything from the first stage event to the end, so the run has to stop after
  // exactly two defeats.
  EXPECT_EQ(std::vector<std::string>(first, events.end()), expected);
}

TEST(Game, EscEndsTheGameAndTheNextGameStartsAtTheFirstStage) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  // Stage 1 is finished at once, which puts the Esc into stage 2. Only then does the next game's
  // start at stage 1 show that the stage number was set back.
  write_text(data / "ind" / "kelpo.stg", stage_file({flat(300), flat(20)}));
  // Reads: 1 intro, 2 menu, 3 and 4 passes of stage 1 (the second finishes it), 5 stage 2, 6 menu.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key enter\n@5 key esc\n@6 key enter\n", {"--data", data.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected{
      "screen mode=text", "screen mode=graphics", "menu", "choose entry=1",
      "stage n=1 x=300 y=140", "hero x=300 y=140 facing=0 airborne=0 landing=0",
      "stage n=2 x=20 y=140", "hero x=20 y=140 facing=0 airborne=0 landing=0",
      "game-over reason=esc", "menu", "choose entry=1",
      "stage n=1 x=300 y=140", "hero x=300 y=140 facing=0 airborne=0 landing=0"};
  const auto events = run.events();
  // Makes sure the range taken below lies within the events; a shorter run would give an iterator
  // past the end.
  ASSERT_GE(events.size(), expected.size()) << run.trace;
  // Compares the beginning alone; whatever the second game does after its first pass is left open.
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<long>(expected.size())), expected);
}

TEST(Game, AStageFileWithoutStagesIsAVictoryAtOnce) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  write_text(data / "ind" / "kelpo.stg", "No stages yet\r\nNSTG 0\r\n\r\n");
  // Read 3 is the wait for a key at the end, 4 to 17 the flush, 18 the menu's first.
  const Outcome run =
      run_kelpo(scratch, "@1 key enter\n@2 key enter\n@3 key space\n@18 key x\n", {"--data", data.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // No stage event may appear between the choice and the victory.
  EXPECT_EQ(run.events(), (std::vector<std::string>{"screen mode=text", "screen mode=graphics", "menu",
                                                    "choose entry=1", "victory", "game-over reason=victory",
                                                    "menu"}));
}

TEST(Game, TheStageOptionStartsEveryNewGameAtThatStage) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  // The three stages have different starts, so the x in the event shows which one was really
  // loaded, apart from the number it is given.
  write_text(data / "ind" / "kelpo.stg", stage_file({flat(300), flat(20), flat(40)}));
  // Reads: 1 intro, 2 menu, 3 the first pass (Esc), 4 the menu again.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key enter\n@3 key esc\n@4 key enter\n",
                                {"--data", data.string(), "--stage", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> stages;
  // The Esc leads back to the menu and a second game is started, so two equal events are expected:
  // the option holds for later games too.
  for (const std::string& e : run.events()) {
    if (e.rfind("stage ", 0) == 0) stages.push_back(e);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"stage n=2 x=20 y=140", "stage n=2 x=20 y=140"}));
}

TEST(Game, TheStagesOptionPlaysThatFileWithTheRestOfTheData) {
  Scratch scratch;
  // A data folder without a stage file of its own: the maker's file is enough.
  const fs::path data = scratch.data_copy();
  // With the folder gone, a game that still looked for the usual stage file would end in an error.
  fs::remove_all(data / "ind");
  // The blank and the capitals check that the path is used exactly as given.
  const fs::path mine = scratch.path / "My Stages.STG";
  write_text(mine, stage_file({flat(40), flat(300), flat(60)}));
  // Reads: 1 intro, 2 menu, 3 and 4 passes of stage 2 (the second finishes it), 5 stage 3: Esc.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key enter\n@5 key esc\n@6 key down\n@7 key down\n@8 key enter\n",
                                {"--data", data.string(), "--stages", mine.string(), "--stage", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> stages;
  for (const std::string& e : run.events()) {
    if (e.rfind("stage ", 0) == 0 || e.rfind("game-over", 0) == 0) stages.push_back(e);
  }
  // Stage 2 of the given file starts at 300 and finishes at once, and stage 3 follows: play goes
  // on through the file from the chosen stage.
  EXPECT_EQ(stages, (std::vector<std::string>{"stage n=2 x=300 y=140", "stage n=3 x=60 y=140", "game-over reason=esc"}));
}

TEST(Game, AnErrorInTheStagesFileNamesThatFile) {
  Scratch scratch;
  const fs::path mine = scratch.path / "cut.stg";
  std::string text = stage_file({flat(300), flat(0)});
  text.resize(text.size() - 40);  // into the second stage's grid
  write_text(mine, text);
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key enter\n", {"--stages", mine.string()});
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(run.events().empty()) << run.err;
  // The file is named by the full path given, not as ind\kelpo.stg. The comparison ends at
  // "line=", so the line's number is left open.
  EXPECT_EQ(run.events().back().rfind("error message=\"Input past end of file\" file=\"" + mine.string() + "\" stage=2 line=", 0), 0U)
      << run.events().back();
  // The note about the data folder belongs to files searched for in it, and this one was named
  // directly.
  EXPECT_EQ(run.err.find("looked for in"), std::string::npos) << run.err;
}

// A recording of a game on --stages FILE says what one on data holding FILE says.
TEST(Game, ARecordingOnTheStagesOptionNamesThatFile) {
  // Makes three recordings of the same keys: the stages through --stages, the same text inside a
  // data copy, and the shipped data.
  Scratch scratch;
  const std::string stages = stage_file({flat(300), flat(20)});
  const fs::path mine = scratch.path / "mine.stg";
  write_text(mine, stages);
  const fs::path data = scratch.data_copy();
  write_text(data / "ind" / "kelpo.stg", stages);
  const std::string script = "@1 key enter\n@2 key enter\n@4 key esc\n";
  const fs::path on_stages = scratch.path / "on_stages.txt";
  const fs::path on_data = scratch.path / "on_data.txt";
  const fs::path shipped = scratch.path / "shipped.txt";
  ASSERT_EQ(run_kelpo(scratch, script, {"--stages", mine.string(), "--record", on_stages.string()}).status, 0);
  ASSERT_EQ(run_kelpo(scratch, script, {"--data", data.string(), "--record", on_data.string()}).status, 0);
  ASSERT_EQ(run_kelpo(scratch, script, {"--record", shipped.string()}).status, 0);
  // Two empty files would be equal as well and prove nothing.
  ASSERT_FALSE(read_text(on_stages).empty());
  EXPECT_EQ(read_text(on_stages), read_text(on_data));
  // Shows that a recording does depend on the stages played; otherwise the equality above would
  // hold for any data.
  EXPECT_NE(read_text(on_stages), read_text(shipped));
}

struct RefusedStart {
  const char* name;
  std::vector<std::string> options;  // {STAGES} stands for the maker's stage file
  std::string line;                  // standard error, whole
};

void PrintTo(const RefusedStart& c, std::ostream* out) { *out << c.name; }

class RefusedStartTest : public ::testing::TestWithParam<RefusedStart> {};

// The data has two stages and the maker's file three, so the number in the message tells which
// file was counted.
TEST_P(RefusedStartTest, GivesOneLineAndStatusTwo) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  write_text(data / "ind" / "kelpo.stg", stage_file({flat(300), flat(20)}));
  const fs::path mine = scratch.path / "mine.stg";
  write_text(mine, stage_file({flat(300), flat(20), flat(40)}));
  std::vector<std::string> options{"--headless", "--data", data.string()};
  // Taken by value because the mark is replaced in it; 8 is the length of "{STAGES}". One mark per
  // option or line is replaced.
  for (std::string option : GetParam().options) {
    if (const auto at = option.find("{STAGES}"); at != std::string::npos) option.replace(at, 8, mine.string());
    options.push_back(option);
  }
  std::string line = GetParam().line;
  if (const auto at = line.find("{STAGES}"); at != std::string::npos) line.replace(at, 8, mine.string());
  const Outcome run = run_kelpo_raw(scratch, options);
  EXPECT_EQ(run.status, 2);
  // The whole of standard error is compared, so a second line or a changed word fails.
  EXPECT_EQ(run.err, line + "\n");
  EXPECT_EQ(run.out, "");
}

// With two stages, 3 is the first number refused; with the maker's three it is 4. The last two
// cases need no scratch path, as the file is refused before any stage is counted.
INSTANTIATE_TEST_SUITE_P(
    Starts, RefusedStartTest,
    ::testing::Values(
        RefusedStart{"one_past_the_last", {"--stage", "3"},
                     "kelpo: --stage 3 is past the last stage: ind\\kelpo.stg has 2 stages"},
        RefusedStart{"far_past_the_last", {"--stage", "40"},
                     "kelpo: --stage 40 is past the last stage: ind\\kelpo.stg has 2 stages"},
        RefusedStart{"past_the_stages_file", {"--stages", "{STAGES}", "--stage", "4"},
                     "kelpo: --stage 4 is past the last stage: {STAGES} has 3 stages"},
        RefusedStart{"missing_stages_file", {"--stages", "/nonexistent/mine.stg"},
                     "kelpo: cannot read the stage file '/nonexistent/mine.stg': No such file or directory"},
        RefusedStart{"stages_file_a_folder", {"--stages", "/tmp"},
                     "kelpo: cannot read the stage file '/tmp': a folder, not a file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stage 2 of a file of two: its lines 16 (the stage line) to 28 (the last grid line).
struct StageErrorCase {
  const char* name;
  StagePlan second;
  // Only its length is used, to shorten the file; the text is written out to show what goes. It
  // has to match the real end of the file, or the cut falls elsewhere.
  std::string cut;  // the file's last lines left out
  std::vector<std::string> options;
  std::string error;
};

void PrintTo(const StageErrorCase& c, std::ostream* out) { *out << c.name; }

class StageErrorTest : public ::testing::TestWithParam<StageErrorCase> {};

// Stage 1 is a good one that finishes at once, so the error comes from a stage reached in play and
// the report has to have moved on to stage 2.
TEST_P(StageErrorTest, NamesTheStageAndTheLineInHand) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  std::string text = stage_file({flat(300), GetParam().second});
  text.resize(text.size() - GetParam().cut.size());
  write_text(data / "ind" / "kelpo.stg", text);
  std::vector<std::string> options{"--data", data.string()};
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  // The first pass of stage 1 finishes it; the next one reads stage 2.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key enter\n", options);
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(run.events().empty()) << run.err;
  // The error has to be the run's last event, and is compared whole.
  EXPECT_EQ(run.events().back(), GetParam().error);
  EXPECT_NE(run.err.find("(stage "), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageErrorTest,
    ::testing::Values(
        StageErrorCase{"start_off_the_screen", {310, 140, flat(0).rows}, "", {},
                       R"(error message="Illegal function call" file="tiles\olim.bsv" stage=2 line=28 )"
                       R"(what="hero_stand_right 20 x 20 pixels at (310, 140): it does not lie wholly on the 320 x 200 screen")"},
        StageErrorCase{"end_inside_the_grid", flat(0), "|" + ground + "|\r\nend\r\n", {},
                       R"(error message="Input past end of file" file="ind\kelpo.stg" stage=2 line=27)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureScreen, AKeyAlreadyWaitingLeavesItRightAfterItsFadeIn) {
  Scratch scratch;
  // Enter and x both come at read 3: the Enter chooses the picture and the x is already waiting
  // when it appears. The shot has to be taken at read 4.
  const Outcome run = run_kelpo(scratch, "@1 key enter\n@2 key down\n@3 key enter\n@3 key x\n@4 shot picture.png\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto events = run.events();
  // Needed before stepping back three events from the end.
  ASSERT_GE(events.size(), 3U);
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"choose entry=2", "picture", "menu"}));

  // The frame: one tile repeated along all four edges.
  const Picture shot = read_png(scratch.path / "picture.png");
  ASSERT_EQ(shot.width, 320);
  bool lit = false;
  // The top band of 20 lines must equal the bottom one, 180 further down, and repeat every 20
  // pixels across. The second pair of loops compares the left and right edges, 300 apart.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x + 20 < 320; ++x) {
      ASSERT_EQ(shot.at(x, y), shot.at(x, y + 180));
      ASSERT_EQ(shot.at(x, y), shot.at(x + 20, y));
      lit = lit || shot.at(x, y) != black;
    }
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(shot.at(x, y), shot.at(x + 300, y));
  }
  EXPECT_TRUE(lit);
}

struct MissingFile {
  const char* name;
  // A host path below the data folder, with slashes; the file field is the same kind of path as
  // the game reports it, with a backslash.
  const char* removed;
  const char* script;
  const char* message;
  const char* file;
  const char* what = "";  // the image's role, for image files
};

// Named by its case in test listings.
void PrintTo(const MissingFile& c, std::ostream* out) { *out << c.name; }

class MissingFileTest : public ::testing::TestWithParam<MissingFile> {};

TEST_P(MissingFileTest, ReportsTheErrorWithStatusOne) {
  Scratch scratch;
  const fs::path data = scratch.data_copy();
  // remove_all takes a single file as well as a folder with its contents, so both sorts of case go
  // through here.
  fs::remove_all(data / GetParam().removed);
  const Outcome run = run_kelpo(scratch, GetParam().script, {"--data", data.string()});
  EXPECT_EQ(run.status, 1);
  const std::string file = GetParam().file;
  // Standard error also says what failed in the file and the folder it was looked for in.
  const std::string what = GetParam().what;
  // Whole line for the hero: "kelpo: File not found: tiles\olim.bsv (hero_stand_right; looked for
  // in DIR)". Without a role, the brackets start at "looked for in".
  EXPECT_EQ(run.err, "kelpo: " + std::string(GetParam().message) + ": " + file + " (" + (what.empty() ? "" : what + "; ") +
                         "looked for in " + data.string() + ")\n");
  ASSERT_FALSE(run.events().empty());
  EXPECT_EQ(run.events().back(), "error message=\"" + std::string(GetParam().message) + "\" file=\"" + file + "\"" +
                                     (what.empty() ? "" : " what=\"" + what + "\""));
}

// A file missing from its folder gives "File not found", a missing folder "Path not found". The
// scripts go just as far as the file is needed: images fail with no key at all, the palette after
// the intro, the stage file on starting a game and the picture on choosing it.
INSTANTIATE_TEST_SUITE_P(
    Files, MissingFileTest,
    ::testing::Values(
        MissingFile{"hero_image", "tiles/olim.bsv", "", "File not found", "tiles\\olim.bsv", "hero_stand_right"},
        MissingFile{"tiles_directory", "tiles", "", "Path not found", "tiles\\merci.bsv", "thanks_picture"},
        MissingFile{"palette", "palettes/kelpo.pal", "@1 key enter\n", "File not found", "palettes\\kelpo.pal"},
        MissingFile{"stage_file", "ind/kelpo.stg", "@1 key enter\n@2 key enter\n", "File not found", "ind\\kelpo.stg"},
        MissingFile{"stage_directory", "ind", "@1 key enter\n@2 key enter\n", "Path not found", "ind\\kelpo.stg"},
        MissingFile{"picture", "tiles/kelpon.bmp", "@1 key enter\n@2 key down\n@3 key enter\n", "File not found",
                    "tiles\\kelpon.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, ARecordedScriptReplaysToTheSameEventsInTheSameOrder) {
  Scratch scratch;
  const fs::path recording = scratch.path / "recording.txt";
  // Timed keys, and held keys that repeat: the recording turns them all into keystrokes at reads.
  const Outcome played = run_kelpo(scratch,
                               "20 key enter\n"
                               "100 key enter\n"
                               "200 down right\n240 up right\n"
                               "260 key up\n"
                               "300 down left\n330 up left\n"
                               "400 key esc\n"
                               "480 key down\n",
                               {"--record", recording.string()});
  ASSERT_EQ(played.status, 0) << played.err;
  // The Esc must have ended a game, or the comparison would cover little more than the menu.
  ASSERT_TRUE(played.has("game-over reason=esc")) << played.trace;

  const std::string script = read_text(recording);
  std::istringstream lines(script);
  std::size_t count = 0;
  std::string header;
  for (std::string line; std::getline(lines, line) && line[0] == '#';) header += line + "\n";
  EXPECT_NE(header.find("# kelpo "), std::string::npos) << "the recording says which kelpo made it";
  EXPECT_NE(header.find("# data "), std::string::npos) << "and on which data";
  for (std::string line; std::getline(lines, line); ++count) {
    // Recorded lines are bound to reads and are plain keystrokes; a tick time or a "down" or "up"
    // line would fail here.
    ASSERT_EQ(line[0], '@') << line;
    ASSERT_NE(line.find(" key "), std::string::npos) << line;
  }
  // The script has five single keys and two held ones, seven presses in all, so more than ten
  // lines can only come from repeats.
  EXPECT_GT(count, 10U) << "the held keys' repeats are recorded too";

  Scratch replay;
  // The recording is played back as an ordinary script, header lines included, in a fresh
  // directory.
  const Outcome replayed = run_kelpo(replay, script);
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  // Keys that woke a resting loop at a tick's start are seen by the replay
  // as soon as that loop rests, so only the ticks of idle loops may differ.
  EXPECT_EQ(replayed.events(), played.events());
}

TEST(Clock, AStartJustBeforeMidnightGivesTheSameTrace) {
  // Goes through the picture and back to the menu before quitting, so that timed waits lie within
  // the run.
  const std::string script = "@1 key enter\n@2 key down\n@3 key enter\n@4 key x\n@6 key down\n@7 key down\n@8 key enter\n";
  Scratch at_zero;
  Scratch near_midnight;
  const Outcome a = run_kelpo(at_zero, script);
  const Outcome b = run_kelpo(near_midnight, script, {"--start-tick", "1573030"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(a.has("quit")) << a.trace;
  // The whole trace is compared, not just the events, so the start of the clock must not show in
  // it anywhere.
  EXPECT_EQ(b.trace, a.trace);
}

TEST(Clock, UntilEndsTheRunThere) {
  Scratch scratch;
  // The Enter is due at tick 1000, long after the end at 50, so the intro is never left and the
  // status is still 0.
  const Outcome run = run_kelpo(scratch, "1000 key enter\n", {"--until", "50"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.events(), std::vector<std::string>{"screen mode=text"});
}

// One run of the real program for each way it ends: what it prints where,
// and its status.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;  // {broken}: a data folder without the hero's first pose
  int status;
  std::string err;  // the start of standard error ("" for nothing at all)
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, EachEndHasItsStatusAndAtMostOneLineOnStandardError) {
  Scratch scratch;
  const fs::path broken = scratch.data_copy();
  // The other files stay, so the run starts normally and fails on this one image.
  fs::remove(broken / "tiles" / "olim.bsv");
  std::vector<std::string> args;
  // The mark is replaced only where it is the whole argument.
  for (const std::string& arg : GetParam().args) args.push_back(arg == "{broken}" ? broken.string() : arg);
  const Outcome run = run_kelpo_raw(scratch, args);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_EQ(run.err.substr(0, GetParam().err.size()), GetParam().err) << run.err;
  // An empty expected text matches any output in the comparison above, so for a clean end it is
  // this count of 0 that rules out a line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), GetParam().err.empty() ? 0 : 1) << run.err;
  EXPECT_EQ(run.out, "");
}

// One case for each status: 0 for a run that reaches its end, 1 for an error in the run, 2 for a
// command line that is refused.
INSTANTIATE_TEST_SUITE_P(
    Ends, ExitStatus,
    ::testing::Values(ExitCase{"until_its_time", {"--headless", "--data", run_dir().string(), "--until", "50"}, 0, ""},
                      ExitCase{"an_error_report", {"--headless", "--data", "{broken}"}, 1, "kelpo: "},
                      ExitCase{"a_bad_command_line", {"--headless", "--bogus"}, 2, "kelpo: unknown option '--bogus'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpShowsBothFormsOnStandardOutput) {
  Scratch scratch;
  const Outcome run = run_kelpo_raw(scratch, {"--help"});
  EXPECT_EQ(run.status, 0);
  // Looks for parts of the text, so the help may grow around them; the order of the options within
  // a part is fixed by the test.
  EXPECT_NE(run.out.find("kelpo [--data DIR] [--stages FILE] [--config FILE] [--stage N] [--fullscreen] [--scale N]"),
            std::string::npos);
  EXPECT_NE(run.out.find("[--record FILE | --replay FILE]"), std::string::npos);
  EXPECT_NE(run.out.find("kelpo --headless"), std::string::npos);
  // Help that was asked for is not an error: it goes to standard output with status 0.
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kelpo::e2e
