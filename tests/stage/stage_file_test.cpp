// The stage file reader, driven through the real file services.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "headless_rig.h"
#include "stage_text.h"
#include "stage/stage.h"

namespace kelpo {
namespace {

// Tests write dir/ind/kelpo.stg and open it by this backslash path, relative to files.root. The
// errors carry the same string in their file field.
const std::string stage_name = "ind\\kelpo.stg";

using fixtures::concat;
using fixtures::grid;
using fixtures::stage_lines;

// Gives each test its own directory and rig. A test calls open with its lines, then reads the
// header once, directly or through read_first, then calls read for each stage.
class StageFileTest : public ::testing::Test {
 protected:
  StageFileTest() {
    // The test name and the process id keep tests running in parallel processes out of each
    // other's directories.
    dir = std::filesystem::temp_directory_path() /
          ("kelpo-stage-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    // Creates the missing parents too. The name of a parameterised test contains a slash, so its
    // dir is more than one level deep.
    std::filesystem::create_directories(dir / "ind");
    rig.pc.files.root = dir;
  }
  ~StageFileTest() override { std::filesystem::remove_all(dir); }

  void open(const fixtures::Lines& lines) { open_bytes(fixtures::joined(lines)); }
  void open_bytes(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the reader opens the file. Closing the number first lets a test call open again and start
    // from the first line.
    std::ofstream(dir / "ind" / "kelpo.stg", std::ios::binary) << bytes;
    close_file(rig.pc, stage_file_number);
    open_text_file(rig.pc, stage_name, stage_file_number);
  }
  // The hero's position is passed as the output, so tests can compare it with the start_x and
  // start_y that the stage keeps.
  bool read() { return read_stage(rig.pc, rig.game.stage, rig.game.hero.x, rig.game.hero.y); }
  // Header and one stage, the stage failing or not.
  void read_first() {
    // The header has to be read before a stage. The result of read is dropped, so a caller sees a
    // failure as a GameError or in the values it checks.
    read_stage_header(rig.pc, rig.game.stage);
    read();
  }

  std::filesystem::path dir;
  testing::HeadlessRig rig;
};

TEST_F(StageFileTest, ReadsEachStageInTurnThenReportsTheEnd) {
  // The second line contains NSTG, but not at its start, so the header search has to pass over it.
  // The line between the stages must be skipped in the same way.
  open(concat({{"Stages of a test", "A preamble line that names NSTG later on is no header", "NSTG 2"},
               stage_lines("1", "KELPOX=40", "KELPOY=160", grid("|2000000000000003|")),
               {"between the stages"},
               stage_lines("2", "KELPOX=300", "KELPOY=20", grid("|0400000000000000|")),
               {"end"}}));
  read_stage_header(rig.pc, rig.game.stage);
  EXPECT_EQ(rig.game.stage.stage_line, "NSTG 2");

  ASSERT_TRUE(read());
  EXPECT_EQ(rig.game.stage.start_x, 40);
  EXPECT_EQ(rig.game.stage.start_y, 160);
  EXPECT_EQ(rig.game.hero.x, 40);
  EXPECT_EQ(rig.game.hero.y, 160);
  // Cells count from 1, row by row: row r, column c is 16 * (r - 1) + c. Cell 16 is therefore the
  // top right corner and cell 145 = 16 * 9 + 1 starts the tenth row.
  EXPECT_EQ(rig.game.stage.map[1], 2);
  EXPECT_EQ(rig.game.stage.map[16], 3);
  EXPECT_EQ(rig.game.stage.map[145], 1);
  // stage_line holds the last line read, here the tenth grid row.
  EXPECT_EQ(rig.game.stage.stage_line, "|1111111111111111|");

  ASSERT_TRUE(read());
  EXPECT_EQ(rig.game.hero.x, 300);
  EXPECT_EQ(rig.game.hero.y, 20);
  EXPECT_EQ(rig.game.stage.map[1], 0);
  EXPECT_EQ(rig.game.stage.map[2], 4);

  rig.game.hero.x = 123;  // moved while playing
  EXPECT_FALSE(read());
  // When no stage is left, the start and the map stay those of the stage before and the hero stays
  // where play left him, while stage_line has moved on to the closing line.
  EXPECT_EQ(rig.game.stage.start_x, 300);
  EXPECT_EQ(rig.game.stage.start_y, 20);
  EXPECT_EQ(rig.game.stage.map[2], 4);
  EXPECT_EQ(rig.game.hero.x, 123);
  EXPECT_EQ(rig.game.stage.stage_line, "end");
}

TEST_F(StageFileTest, ANewGameReadsTheFileAgainFromItsFirstStage) {
  const auto file = concat({{"NSTG 1"}, stage_lines("1", "KELPOX=60", "KELPOY=40", grid()), {"end"}});
  open(file);
  read_first();
  // Runs the first game to the end of the file, so the second can succeed only if reopening starts
  // over.
  EXPECT_FALSE(read());
  open(file);  // the next game; the line kept from the last one is not a header
  read_first();
  EXPECT_EQ(rig.game.hero.x, 60);
  EXPECT_EQ(rig.game.hero.y, 40);
}

// A whole start line and the x that both the stage and the hero must get from it.
struct StartLineCase {
  const char* line;
  std::int16_t start_x;
};

// Shown by its text, control characters escaped, in test listings.
void PrintTo(const StartLineCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.line)); }

class StartLineTest : public StageFileTest, public ::testing::WithParamInterface<StartLineCase> {};

// KELPOX fills six characters and the seventh may be anything, so KELPOXY120 gives 120. In "KELPOX
// = 120" character eight is the equals sign, which starts no number, so the result is 0.
TEST_P(StartLineTest, TheNumberStartsAtCharacterEight) {
  open(concat({{"NSTG 1"}, stage_lines("1", GetParam().line, "KELPOY=160", grid()), {"end"}}));
  read_first();
  EXPECT_EQ(rig.game.stage.start_x, GetParam().start_x);
  EXPECT_EQ(rig.game.hero.x, GetParam().start_x);
}

INSTANTIATE_TEST_SUITE_P(Forms, StartLineTest,
                         ::testing::Values(StartLineCase{"KELPOX=120", 120}, StartLineCase{"KELPOX 120", 120},
                                           StartLineCase{"KELPOX:120", 120}, StartLineCase{"KELPOX = 120", 0},
                                           StartLineCase{"KELPOX=12.5", 12}, StartLineCase{"KELPOX=13.5", 14},
                                           StartLineCase{"KELPOX=", 0}, StartLineCase{"KELPOX= \t 80 cells", 80},
                                           StartLineCase{"KELPOX=-40", -40}, StartLineCase{"KELPOX=2.8E2", 280},
                                           StartLineCase{"KELPOX=x120", 0}, StartLineCase{"KELPOXY120", 120}));

TEST_F(StageFileTest, GridLinesGiveDigitsAndZerosForTheRest) {
  // The first character of a row is skipped whatever it is, here an X, and the next sixteen are
  // the cells.
  auto rows = grid("X0120000000000009");
  rows[1] = "|1234";                  // short: the rest of the row is empty
  rows[2] = "|a.-+ 5e\t000000099";  // not digits: empty cells
  rows[3] = "";                       // an empty line is an empty row
  rows[4] = "|0000000000000007777";  // past the 17th character: ignored
  open(concat({{"NSTG 1"}, stage_lines("1", "KELPOX=0", "KELPOY=0", rows), {"end"}}));
  read_first();
  const StageMap& map = rig.game.stage.map;
  const std::vector<TileCode> row1{0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  const std::vector<TileCode> row2{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The 5 is the sixth character after the bar, so it lands in column 6. Column 16 takes the first
  // of the two nines and the second falls past the end.
  const std::vector<TileCode> row3{0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  for (int column = 1; column <= 16; ++column) {
    const auto i = static_cast<std::size_t>(column - 1);
    EXPECT_EQ(map[column], row1[i]) << "row 1 column " << column;
    EXPECT_EQ(map[16 + column], row2[i]) << "row 2 column " << column;
    EXPECT_EQ(map[32 + column], row3[i]) << "row 3 column " << column;
    EXPECT_EQ(map[48 + column], 0) << "row 4 column " << column;
    EXPECT_EQ(map[64 + column], column == 16 ? 7 : 0) << "row 5 column " << column;
  }
}

TEST_F(StageFileTest, SkipsOtherLinesBeforeEachKeyButNotBeforeTheGrid) {
  auto rows = grid("|0000000000000000|");
  rows.pop_back();  // the line after the start y line is the first grid row
  rows.push_back("|5555555555555555|");
  // The row starting with 3 stands before the ten in rows, making eleven. The reader takes ten, so
  // the row of fives is left over, and cell 145 would be 5 if the first row had been skipped.
  open(concat({{"nstg 9", "NSTG 1", "[ stg 1] lower case is no stage line", "[ STG 1]", "a name for the stage",
                "kelpox=20", "KELPOX=40", "between x and y", "kelpoy=20", "KELPOY=60", "|3000000000000000|"},
               rows,
               {"end"}}));
  read_first();
  EXPECT_EQ(rig.game.stage.start_x, 40);
  EXPECT_EQ(rig.game.stage.start_y, 60);
  EXPECT_EQ(rig.game.stage.map[1], 3);
  EXPECT_EQ(rig.game.stage.map[145], 0);  // the real tenth row was never read
}

TEST_F(StageFileTest, TheLastLineEndsTheReadingWhateverItIs) {
  // Ends with the last grid row. Each case adds one closing line, without which the reading fails
  // as in the NoEndLine case.
  const std::string one_stage = fixtures::joined(concat({{"NSTG 2"}, stage_lines("1", "KELPOX=0", "KELPOY=0", grid())}));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a stage line as the last line", one_stage + "[ STG 2]\r\n"},
      {"no line end after the last line", one_stage + "end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_bytes(c.bytes);
    read_first();
    EXPECT_FALSE(read());
  }
}

// The lines of a faulty file and the exact error expected. A case that leaves out detail requires
// the error's detail to be empty.
struct FailureCase {
  const char* name;
  std::vector<std::string> lines;
  const char* message;
  const char* detail = "";  // what the reports add about the fault
};

// Named by its case in test listings.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StageFileFailureTest : public StageFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StageFileFailureTest, StopsWithAnErrorNamingTheStageFile) {
  open(GetParam().lines);
  // If read_first throws, the second read never runs. ProgramEnd is caught apart, so that a quit
  // in place of an error is reported as such.
  try {
    read_first();
    read();  // a stage that reads cleanly must fail on the way to the next
    FAIL() << "no error";
  } catch (const GameError& e) {
    EXPECT_EQ(e.message, GetParam().message);
    EXPECT_EQ(e.file, stage_name);
    EXPECT_EQ(e.detail, GetParam().detail);
  } catch (const ProgramEnd&) {
    FAIL() << "ended the program as a normal quit";
  }
}

// The first count rows of a default grid, for a stage that breaks off early. A count above ten
// would add empty strings, which the reader takes as empty rows.
std::vector<std::string> rows_only(int count) {
  auto rows = grid();
  rows.resize(static_cast<std::size_t>(count));
  return rows;
}

// A key with nothing after it, not even a separator, is an illegal call, whereas "KELPOX=" reads
// as 0 in StartLineTest. 32767.5 is a tie that rounds to the even 32768, one above the 16-bit
// range, hence the overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, StageFileFailureTest,
    ::testing::Values(
        FailureCase{"NoHeader", {"no header", "[ STG 1]"}, "Input past end of file"},
        FailureCase{"EndInStartXSearch", {"NSTG 1", "[ STG 1]", "KELPOY=0", "no start x"}, "Input past end of file",
                    "the file ends while the KELPOX line is looked for"},
        FailureCase{"EndRightAfterStartX", {"NSTG 1", "[ STG 1]", "KELPOX=0"}, "Input past end of file",
                    "the file ends while the KELPOX line is looked for"},  // the last line is never looked at
        FailureCase{"EndInStartYSearch", {"NSTG 1", "[ STG 1]", "KELPOX=0", "no start y"}, "Input past end of file",
                    "the file ends while the KELPOY line is looked for"},
        FailureCase{"GridCutShort", concat({{"NSTG 1", "[ STG 1]", "KELPOX=0", "KELPOY=0"}, rows_only(6)}),
                    "Input past end of file"},
        FailureCase{"NoEndLine", concat({{"NSTG 1"}, stage_lines("1", "KELPOX=0", "KELPOY=0", grid())}),
                    "Input past end of file"},
        FailureCase{"StartXKeyAlone", concat({{"NSTG 1"}, stage_lines("1", "KELPOX", "KELPOY=0", grid()), {"end"}}),
                    "Illegal function call", "the start line 'KELPOX' has no number"},
        FailureCase{"StartYKeyAlone", concat({{"NSTG 1"}, stage_lines("1", "KELPOX=0", "KELPOY", grid()), {"end"}}),
                    "Illegal function call", "the start line 'KELPOY' has no number"},
        FailureCase{"StartOutOf16Bits",
                    concat({{"NSTG 1"}, stage_lines("1", "KELPOX=32767.5", "KELPOY=0", grid()), {"end"}}), "Overflow",
                    "the start line 'KELPOX=32767.5' is outside -32768 to 32767"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ValueCase {
  const char* text;
  std::int16_t value;
};

// Shown by its text, control characters escaped, in test listings.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.text)); }

class TextValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TextValueTest, ReadsTheNumberAtTheStartRoundedHalfToEven) {
  EXPECT_EQ(text_value(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading blanks, tabs and line feeds are skipped, d marks an exponent as e does, and reading
// stops at the first character that cannot continue the number. Text with no number at its start
// gives 0, not an error.
INSTANTIATE_TEST_SUITE_P(Texts, TextValueTest,
                         ::testing::Values(ValueCase{"120", 120}, ValueCase{"  \t\n120", 120}, ValueCase{"12.5", 12},
                                           ValueCase{"13.5", 14}, ValueCase{"-12.5", -12}, ValueCase{"+7", 7},
                                           ValueCase{".5", 0}, ValueCase{"1.5e1", 15}, ValueCase{"25E-1", 2},
                                           ValueCase{"4d1", 40}, ValueCase{"12abc", 12}, ValueCase{"=120", 0},
                                           ValueCase{"", 0}, ValueCase{"-", 0}, ValueCase{"32767.4", 32767},
                                           ValueCase{"-32768", -32768}));

// The range is checked after rounding: -32768.6 becomes -32769 and stops, while 32767.4 in the
// list above still fits as 32767.
TEST(TextValue, ANumberOutsideSixteenBitsStops) {
  for (const char* text : {"32768", "-32768.6", "1e9"}) {
    EXPECT_THROW(text_value(text), GameError) << text;
  }
}

}  // namespace
}  // namespace kelpo
