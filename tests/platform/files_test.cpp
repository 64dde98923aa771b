#include <gtest/gtest.h>

#include "pc_fixture.h"

namespace kelpo {
namespace {

using testing::HeadlessPc;
using testing::ScratchDir;

struct FilesTest : ::testing::Test {
  FilesTest() { h.pc.files.root = dir.path; }
  void open_text(const std::string& bytes) {
    dir.write("data.txt", bytes);
    open_text_file(h.pc, "data.txt", 1);
  }
  ScratchDir dir;
  HeadlessPc h;
};

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class ReadLine : public FilesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLine, SplitsAsDosTextFiles) {
  open_text(GetParam().bytes);
  std::vector<std::string> lines;
  while (!end_of_file(h.pc, 1)) lines.push_back(read_line(h.pc, 1));
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_THROW(read_line(h.pc, 1), GameError);
}

INSTANTIATE_TEST_SUITE_P(
    All, ReadLine,
    ::testing::Values(LineCase{"crlf", "one\r\ntwo\r\n", {"one", "two"}},
                      LineCase{"bare_cr", "one\rtwo\r", {"one", "two"}},
                      LineCase{"bare_lf_stays", "one\ntwo\r\n", {"one\ntwo"}},
                      LineCase{"nul_dropped", std::string("o\0ne\r\n", 6), {"one"}},
                      LineCase{"last_line_without_end", "one\r\ntwo", {"one", "two"}},
                      LineCase{"ctrl_z_ends_the_file", "one\r\n\x1atwo\r\n", {"one"}},
                      LineCase{"empty_lines", "\r\n\r\nx\r\n", {"", "", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, FieldsSkipBlanksEndAtCommasAndKeepQuotedText) {
  open_text("  JASC-PAL\r\n\"a, b\" , c\r\nd,e\r\n10 20\r\n");
  EXPECT_EQ(read_field(h.pc, 1), "JASC-PAL");
  EXPECT_EQ(read_field(h.pc, 1), "a, b");
  EXPECT_EQ(read_field(h.pc, 1), "c");
  EXPECT_EQ(read_field(h.pc, 1), "d");
  EXPECT_EQ(read_field(h.pc, 1), "e");
  EXPECT_EQ(read_field(h.pc, 1), "10 20");  // blanks inside belong to the field
  EXPECT_TRUE(end_of_file(h.pc, 1));
  try {
    read_field(h.pc, 1);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.message, "Input past end of file");
    EXPECT_EQ(e.file, "data.txt");
  }
}

TEST_F(FilesTest, IntegerFieldsEndAtBlanksAndRound) {
  open_text("256\r\n 12 13.5,-7\r\n2.5\r\n40000\r\n");
  EXPECT_EQ(read_integer_field(h.pc, 1), 256);
  EXPECT_EQ(read_integer_field(h.pc, 1), 12);
  EXPECT_EQ(read_integer_field(h.pc, 1), 14);
  EXPECT_EQ(read_integer_field(h.pc, 1), -7);
  EXPECT_EQ(read_integer_field(h.pc, 1), 2);  // ties to even
  EXPECT_THROW(read_integer_field(h.pc, 1), GameError);
}

TEST_F(FilesTest, ReadBytesPastTheEndGivesZerosAndTellsWhatWasThere) {
  dir.write("pic.bmp", "ABCDE");
  open_binary_file(h.pc, "pic.bmp", 3);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(read_bytes_at(h.pc, 3, 4, 4, out), 2U);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'D', 'E', 0, 0}));
  EXPECT_EQ(read_bytes_at(h.pc, 3, 100, 2, out), 0U);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(FilesTest, DosPathsMatchEachComponentInAnyCase) {
  dir.write("Tiles/OLIM.bsv", "x");
  open_binary_file(h.pc, "tiles\\olim.BSV", 1);
  EXPECT_EQ(lowest_free_file_number(h.pc), 2);
  open_binary_file(h.pc, "TILES/olim.bsv", 2);
  close_file(h.pc, 1);
  close_file(h.pc, 7);  // not open: skipped
  EXPECT_EQ(lowest_free_file_number(h.pc), 1);
  close_all_files(h.pc);
  EXPECT_TRUE(h.pc.files.open.empty());
}

struct OpenFailure {
  const char* name;
  const char* message;
};

class OpenFails : public FilesTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFails, WithTheMessageAndTheFileName) {
  dir.write("tiles/olim.bsv", "x");
  try {
    open_text_file(h.pc, GetParam().name, 1);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.message, GetParam().message);
    EXPECT_EQ(e.file, GetParam().name);
  }
  EXPECT_TRUE(h.pc.files.open.empty());
}

INSTANTIATE_TEST_SUITE_P(All, OpenFails,
                         ::testing::Values(OpenFailure{"tiles\\missing.bsv", "File not found"},
                                           OpenFailure{"ind\\kelpo.stg", "Path not found"},
                                           OpenFailure{"tiles\\olim.bsv\\x", "Path not found"},
                                           OpenFailure{"tiles", "File not found"}));

TEST_F(FilesTest, AFileNumberInUseCannotBeOpenedAgain) {
  dir.write("a.txt", "x");
  open_text_file(h.pc, "a.txt", 1);
  EXPECT_THROW(open_text_file(h.pc, "a.txt", 1), GameError);
}

TEST(BasicVal, ReadsTheNumberATextStartsWith) {
  EXPECT_EQ(basic_val("120"), 120.0);
  EXPECT_EQ(basic_val(" \t\n120abc"), 120.0);
  EXPECT_EQ(basic_val("-12.5"), -12.5);
  EXPECT_EQ(basic_val("1.5E2x"), 150.0);
  EXPECT_EQ(basic_val("7e"), 7.0);
  EXPECT_EQ(basic_val("= 120"), 0.0);
  EXPECT_EQ(basic_val(""), 0.0);
  EXPECT_EQ(basic_val("."), 0.0);
}

}  // namespace
}  // namespace kelpo
