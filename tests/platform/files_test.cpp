/*
 * Checks data files opened by number on a HeadlessPc, from a scratch folder or from memory, and
 * whole host files read by read_file_text. FilesBase puts a case's bytes in its source; the body
 * opens the name under a number, reads through that number, and compares the results or the
 * GameError raised. Suites that take a Source run one body for the disk and one for memory. A
 * number must be closed before it is opened again, so some tests close files midway. The BasicVal
 * tests at the end need no files: they turn text into numbers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>

#include <sys/stat.h>

#include "pc_fixture.h"
#include "platform/read_file.h"

namespace kelpo {
namespace {

using testing::HeadlessPc;
using testing::ScratchDir;

// Where the files of a case live: on the disk, or held in memory with the
// disk out of reach. Every rule must hold the same for both.
enum class Source { Disk, Memory };

std::string source_name(Source source) { return source == Source::Disk ? "disk" : "memory"; }
void PrintTo(Source source, std::ostream* out) { *out << source_name(source); }

// Members are built in the order source, dir, h and destroyed in reverse, so the folder object is
// still there while the HeadlessPc goes.
struct FilesBase {
  explicit FilesBase(Source where) : source(where) {
    h.pc.files.root = dir.path;
    h.pc.files.memory_only = source == Source::Memory;
  }
  // name uses '/' between folders.
  void write(const std::string& name, const std::string& bytes) {
    if (source == Source::Disk) {
      dir.write(name, bytes);
    } else {
      add_memory_file(h.pc.files, name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
  }
  void open_text(const std::string& bytes) {
    write("data.txt", bytes);
    open_text_file(h.pc, "data.txt", 1);
  }
  Source source;
  ScratchDir dir;
  HeadlessPc h;
};

struct FilesTest : FilesBase, ::testing::Test {
  FilesTest() : FilesBase(Source::Disk) {}
};

// The same test body once per source.
struct FilesOnBoth : FilesBase, ::testing::TestWithParam<Source> {
  // GetParam is static in GoogleTest, so it may be called here although FilesBase is built before
  // the TestWithParam base.
  FilesOnBoth() : FilesBase(GetParam()) {}
};

const auto both_sources = ::testing::Values(Source::Disk, Source::Memory);
std::string source_case(const ::testing::TestParamInfo<Source>& info) { return source_name(info.param); }

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

struct ReadLine : FilesBase, ::testing::TestWithParam<std::tuple<LineCase, Source>> {
  ReadLine() : FilesBase(std::get<1>(GetParam())) {}
  const LineCase& GetCase() const { return std::get<0>(GetParam()); }
};

// end_of_file drives the loop: true too early it loses a line, too late it adds one or lets
// read_line throw. Once it holds, a further read raises an error instead of giving an empty line.
TEST_P(ReadLine, SplitsAsDosTextFiles) {
  open_text(GetCase().bytes);
  std::vector<std::string> lines;
  while (!end_of_file(h.pc, 1)) lines.push_back(read_line(h.pc, 1));
  EXPECT_EQ(lines, GetCase().lines);
  EXPECT_THROW(read_line(h.pc, 1), GameError);
}

// The last two cases are about size. "a" and 65534 NULs make 65535 bytes, so the CR is byte 65536
// and the LF byte 65537, either side of a 64 KB boundary; they must still count as one line end.
// In the other, 70000 NULs push the text past 64 KB, and the 1Ah after y must still end the file,
// so z is not read.
INSTANTIATE_TEST_SUITE_P(
    All, ReadLine,
    ::testing::Combine(::testing::Values(LineCase{"crlf", "one\r\ntwo\r\n", {"one", "two"}},
                      LineCase{"bare_cr", "one\rtwo\r", {"one", "two"}},
                      LineCase{"bare_lf_stays", "one\ntwo\r\n", {"one\ntwo"}},
                      LineCase{"nul_dropped", std::string("o\0ne\r\n", 6), {"one"}},
                      LineCase{"last_line_without_end", "one\r\ntwo", {"one", "two"}},
                      LineCase{"ctrl_z_ends_the_file", "one\r\n\x1atwo\r\n", {"one"}},
                      LineCase{"empty_lines", "\r\n\r\nx\r\n", {"", "", "x"}},
                      LineCase{"crlf_split_across_windows", "a" + std::string(65534, '\0') + "\r\nb", {"a", "b"}},
                      LineCase{"ctrl_z_past_the_first_window", std::string(70000, '\0') + "x\r\ny\x1a\r\nz", {"x", "y"}}),
                      both_sources),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + source_name(std::get<1>(info.param)); });

// Quotes protect the comma and blank in "a, b"; the blank and comma after the closing quote are
// used up with that field, so the next read gives c and not an empty field. A line end closes a
// field as a comma does.
TEST_P(FilesOnBoth, FieldsSkipBlanksEndAtCommasAndKeepQuotedText) {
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

// Unlike a text field, an integer field also ends at a blank, so "12 13.5,-7" is three fields.
// 13.5 becomes 14 and 2.5 becomes 2, both the even neighbour. 40000 does not fit a signed 16-bit
// integer and raises an error instead of wrapping.
TEST_P(FilesOnBoth, IntegerFieldsEndAtBlanksAndRound) {
  open_text("256\r\n 12 13.5,-7\r\n2.5\r\n40000\r\n");
  EXPECT_EQ(read_integer_field(h.pc, 1), 256);
  EXPECT_EQ(read_integer_field(h.pc, 1), 12);
  EXPECT_EQ(read_integer_field(h.pc, 1), 14);
  EXPECT_EQ(read_integer_field(h.pc, 1), -7);
  EXPECT_EQ(read_integer_field(h.pc, 1), 2);  // ties to even
  EXPECT_THROW(read_integer_field(h.pc, 1), GameError);
}

// Positions count from 1: byte 4 of the six is D, so four bytes asked for there find three, and
// the fourth is filled with zero. out is sized to the count asked for, even when nothing was
// there.
TEST_P(FilesOnBoth, ReadBytesPastTheEndGivesZerosAndTellsWhatWasThere) {
  write("pic.bmp", "ABCDE\x1a");
  open_binary_file(h.pc, "pic.bmp", 3);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(read_bytes_at(h.pc, 3, 4, 4, out), 3U);  // a binary file does not end at 1Ah
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'D', 'E', 0x1a, 0}));
  EXPECT_EQ(read_bytes_at(h.pc, 3, 100, 2, out), 0U);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0}));
}

// The letters w to z mark bytes nobody wrote. Two bytes are left from position 4, so y and z
// survive; position 6, just past the end, writes nothing. Position 0 is an error, not an empty
// read.
TEST_P(FilesOnBoth, ReadBytesIntoLeavesWhatTheFileLacksAsItWas) {
  write("pic.bmp", "ABCDE");
  open_binary_file(h.pc, "pic.bmp", 3);
  std::array<std::uint8_t, 4> out{'w', 'x', 'y', 'z'};
  EXPECT_EQ(read_bytes_into(h.pc, 3, 4, 4, out.data()), 2U);
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{'D', 'E', 'y', 'z'}));
  EXPECT_EQ(read_bytes_into(h.pc, 3, 6, 4, out.data()), 0U);
  EXPECT_EQ(out[0], 'D');
  try {
    read_bytes_into(h.pc, 3, 0, 1, out.data());
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.code, ErrorCode::BadRecordNumber);
  }
}

// A null result tells the caller to copy with a read function instead. There is no partial loan:
// {5, 3} needs bytes 5 to 7 of a six-byte file, so it gets null although two of them exist.
TEST_P(FilesOnBoth, BytesInMemoryAreTheFilesOwnWhenItHoldsThemAll) {
  write("pic.bmp", "ABCDE\x1a");
  open_binary_file(h.pc, "pic.bmp", 3);
  const std::uint8_t* bytes = bytes_in_memory(h.pc, 3, 4, 3);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, bytes + 3), "DE\x1a");
  struct Case {
    std::int64_t position;
    std::size_t count;
  };
  // Past the end, wholly or in part, and before the first byte: not there to lend.
  for (const Case c : {Case{5, 3}, Case{7, 1}, Case{100, 1}, Case{0, 1}}) {
    EXPECT_EQ(bytes_in_memory(h.pc, 3, c.position, c.count), nullptr) << c.position << " " << c.count;
  }
  EXPECT_NE(bytes_in_memory(h.pc, 3, 7, 0), nullptr);  // nothing, at the very end
}

// The file is one byte over 64 KB. Even its first ten bytes are not lent, though a copying read of
// the same range works.
TEST_F(FilesTest, AFileTooLargeToHoldLendsNoBytes) {
  dir.write("big.bmp", std::string(64 * 1024 + 1, 'x'));
  open_binary_file(h.pc, "big.bmp", 1);
  EXPECT_EQ(bytes_in_memory(h.pc, 1, 1, 10), nullptr);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(read_bytes_at(h.pc, 1, 1, 10, out), 10U);
}

// Either slash separates folders, and one file may be open under two numbers at once. Closing 1
// while 2 stays open makes 1 the lowest free number again, so gaps are reused.
TEST_P(FilesOnBoth, DosPathsMatchEachComponentInAnyCase) {
  write("Tiles/OLIM.bsv", "x");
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

void PrintTo(const OpenFailure& c, std::ostream* out) { *out << c.name; }

struct OpenFails : FilesBase, ::testing::TestWithParam<std::tuple<OpenFailure, Source>> {
  OpenFails() : FilesBase(std::get<1>(GetParam())) {}
};

TEST_P(OpenFails, WithTheMessageAndTheFileName) {
  // This makes tiles a folder and olim.bsv a file, which the cases rely on. If an earlier part of
  // the path is missing or is not a folder, the message is "Path not found"; if just the last part
  // fails, even because it is a folder, it is "File not found".
  write("tiles/olim.bsv", "x");
  const OpenFailure& c = std::get<0>(GetParam());
  try {
    open_text_file(h.pc, c.name, 1);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.file, c.name);
  }
  // A failed open must leave no entry behind, or number 1 would stay taken.
  EXPECT_TRUE(h.pc.files.open.empty());
}

INSTANTIATE_TEST_SUITE_P(All, OpenFails,
                         ::testing::Combine(::testing::Values(OpenFailure{"tiles\\missing.bsv", "File not found"},
                                                              OpenFailure{"ind\\kelpo.stg", "Path not found"},
                                                              OpenFailure{"tiles\\olim.bsv\\x", "Path not found"},
                                                              OpenFailure{"tiles", "File not found"}),
                                            both_sources),
                         [](const auto& info) {
                           std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                              source_name(std::get<1>(info.param));
                           // GoogleTest takes only letters, digits and underscores in a test name:
                           // tiles\olim.bsv\x on disk becomes tiles_olim_bsv_x_disk.
                           for (char& c : name) {
                             if (c == '\\' || c == '.') c = '_';
                           }
                           return name;
                         });

// Instantiation covers the suite, not just the tests above it, so the FilesOnBoth test defined
// below also runs for both sources.
INSTANTIATE_TEST_SUITE_P(All, FilesOnBoth, both_sources, source_case);

TEST_P(FilesOnBoth, ALineLongerThanAStringCanHoldIsRefusedNotHeld) {
  open_text("short\r\n" + std::string(40000, 'x') + "\r\n");
  EXPECT_EQ(read_line(h.pc, 1), "short");
  try {
    read_line(h.pc, 1);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.message, "String too long");
    EXPECT_EQ(e.file, "data.txt");
  }
}

// A host file standing for a DOS name (a maker's stage file): read in its
// place, before memory and the data folder, and named by its own path.
TEST(HostFiles, StandForTheirDosNameAndErrorsNameThem) {
  ScratchDir dir;
  HeadlessPc h;
  h.pc.files.root = dir.path;
  // Three holders of one DOS name get different first lines, so the line read back tells which of
  // them was opened.
  dir.write("ind/kelpo.stg", "the data's\r\n");
  add_memory_file(h.pc.files, "ind\\kelpo.stg", {'m', '\r', '\n'});
  dir.write("elsewhere/Mine.STG", "mine\r\n");
  const std::string mine = (dir.path / "elsewhere" / "Mine.STG").string();
  add_host_file(h.pc.files, "IND\\Kelpo.stg", mine);
  open_text_file(h.pc, "ind\\kelpo.stg", 1);
  EXPECT_EQ(read_line(h.pc, 1), "mine");
  EXPECT_EQ(h.pc.files.open.at(1).name, "ind\\kelpo.stg");
  try {
    read_line(h.pc, 1);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.code, ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(e.file, mine);
  }
  // Number 1 has to be free for the second open: a number in use raises a GameError too, which
  // would hide the one wanted there.
  close_file(h.pc, 1);
  EXPECT_TRUE(is_host_file_name(h.pc.files, mine));

  // The name stays registered after its file is gone. The next open must fail and not fall back on
  // the memory or disk copy, which both still exist.
  std::filesystem::remove(mine);
  try {
    open_text_file(h.pc, "ind\\kelpo.stg", 1);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.code, ErrorCode::FileNotFound);
    EXPECT_EQ(e.message, "File not found");
    EXPECT_EQ(e.file, mine);
    EXPECT_EQ(error_summary(h.pc, e), "File not found: " + mine);  // not looked for in the data folder
  }
}

TEST(MemoryFiles, AreFoundBeforeTheDiskUnlessOnlyMemoryIsAsked) {
  ScratchDir dir;
  HeadlessPc h;
  h.pc.files.root = dir.path;
  dir.write("a.txt", "disk\r\n");
  dir.write("b.txt", "disk\r\n");
  add_memory_file(h.pc.files, "A.TXT", {'m', '\r', '\n'});
  open_text_file(h.pc, "a.txt", 1);
  EXPECT_EQ(read_line(h.pc, 1), "m");
  open_text_file(h.pc, "b.txt", 2);
  EXPECT_EQ(read_line(h.pc, 2), "disk");
  close_all_files(h.pc);
  h.pc.files.memory_only = true;
  EXPECT_THROW(open_text_file(h.pc, "b.txt", 2), GameError);
}

// A data file is opened before it is known to be one: a FIFO in its place
// must neither wait for a writer nor be read, and a regular file of another
// case is still found.
TEST_F(FilesTest, AFifoInPlaceOfADataFileIsNotFoundAndDoesNotWait) {
  dir.write("tiles/keep.txt", "x");
  // Asserted because a missing FIFO would also give "File not found", and the test would then pass
  // without testing anything.
  ASSERT_EQ(::mkfifo((dir.path / "tiles" / "olim.bsv").c_str(), 0600), 0);
  try {
    open_binary_file(h.pc, "tiles\\olim.bsv", 1);
    FAIL();
  } catch (const GameError& e) {
    EXPECT_EQ(e.code, ErrorCode::FileNotFound);
    EXPECT_EQ(e.file, "tiles\\olim.bsv");
  }
  // This needs a host folder that tells case apart, so both names can exist. The exact spelling is
  // the FIFO, and the search has to go past it.
  dir.write("tiles/OLIM.BSV", "ab");
  open_binary_file(h.pc, "tiles\\olim.bsv", 1);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(read_bytes_at(h.pc, 1, 1, 2, out), 2U);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'b'}));
}

// The one reader of whole files: what is not a regular file is refused
// before a byte is read, and nothing larger than its kind holds is read.
TEST(ReadFileText, RefusesWhatIsNoFileOrTooLargeBeforeReadingIt) {
  testing::ScratchDir scratch;
  scratch.write("small.txt", "furthest = 3\n");
  scratch.write("large.txt", std::string(progress_limit.bytes + 1, '#'));
  ::mkfifo((scratch.path / "fifo").c_str(), 0600);
  const struct {
    const char* name;
    std::string path;
    ReadRefusal refusal;
    std::string says;  // after the quoted name
  } cases[] = {
      {"fifo", (scratch.path / "fifo").string(), ReadRefusal::NotAFile, "a FIFO, not a file"},
      {"folder", scratch.path.string(), ReadRefusal::NotAFile, "a folder, not a file"},
      {"device", "/dev/zero", ReadRefusal::NotAFile, "a device, not a file"},
      {"too_large", (scratch.path / "large.txt").string(), ReadRefusal::TooLarge,
       "larger than 4 KB, more than a progress file holds"},
      {"missing", (scratch.path / "none.txt").string(), ReadRefusal::Missing, "No such file or directory"},
  };
  // Finishing at all is part of the check: /dev/zero has no end, and a plain open of a FIFO for
  // reading waits for a writer. The large file is one byte over the limit.
  for (const auto& c : cases) {
    try {
      read_file_text(c.path, progress_limit);
      ADD_FAILURE() << c.name << " was read";
    } catch (const ReadError& error) {
      EXPECT_EQ(error.refusal, c.refusal) << c.name;
      EXPECT_EQ(std::string(error.what()), "'" + c.path + "': " + c.says) << c.name;
    }
  }
  EXPECT_EQ(read_file_text(scratch.path / "small.txt", progress_limit), "furthest = 3\n");
  // Past one piece: every byte, in order.
  std::string long_text(200'000, 'x');
  // A single y among the x's shows a piece lost, repeated or out of place, where the length alone
  // might not.
  long_text[123'456] = 'y';
  scratch.write("long.txt", long_text);
  EXPECT_EQ(read_file_text(scratch.path / "long.txt", script_limit), long_text);
}

TEST_F(FilesTest, AFileNumberInUseCannotBeOpenedAgain) {
  dir.write("a.txt", "x");
  open_text_file(h.pc, "a.txt", 1);
  EXPECT_THROW(open_text_file(h.pc, "a.txt", 1), GameError);
}

// Leading blanks are skipped, the longest number at the start is taken and the rest ignored. An
// exponent mark without digits is part of the rest, so "7e" is 7. Text that starts with no number
// gives 0, not an error.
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

// Whole numbers are read without strtod: at the edges of that shortcut the
// value is still the one strtod gives.
TEST(BasicVal, WholeNumbersAndWhatFollowsThem) {
  // D marks an exponent as E does, in either case. 9007199254740993 is 2 to the 53rd plus 1,
  // halfway between two doubles, and goes to the even one, ...992; a shortcut taken for too many
  // digits could get this wrong.
  struct Case {
    const char* text;
    double value;
  };
  for (const Case& c : {Case{"+7", 7.0}, Case{"-3,4", -3.0}, Case{"12.", 12.0}, Case{"12.75", 12.75},
                        Case{"12e+", 12.0}, Case{"12e+3", 12000.0}, Case{"9d2", 900.0}, Case{"4D-1", 0.4},
                        Case{"999999999999999", 999999999999999.0}, Case{"9007199254740993", 9007199254740992.0},
                        Case{"-", 0.0}, Case{"+.5", 0.5}}) {
    EXPECT_EQ(basic_val(c.text), c.value) << c.text;
  }
  // -0.0 equals 0.0 under EXPECT_EQ, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(basic_val("-0")));
  EXPECT_FALSE(std::signbit(basic_val("0")));
}

}  // namespace
}  // namespace kelpo
