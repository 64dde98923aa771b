// The palette file reader: signature, count, colour lines, names.
#include "gfx/palette_file.h"

#include <gtest/gtest.h>

#include <ostream>

#include "gfx_fixture.h"

namespace kelpo::testing {
namespace {

// Writes small palette files into a temporary DOS directory, loads them and checks which DAC
// entries changed and to what. The helper below builds the text in the order the reader expects:
// signature, version line, count, then one line per colour. The fixture first fills the DAC with a
// marker colour, so an entry still holding it was not written. Several tests also check that no
// file stays open, whether the load succeeds, is refused or stops with an error.
std::string pal_text(const std::string& signature, const std::string& count, const std::vector<std::string>& lines) {
  std::string text = signature + "\r\n0100\r\n" + count + "\r\n";
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

class PaletteFileTest : public GfxTest {
 protected:
  PaletteFileTest() {
    // A palette that no file entry here writes: every entry 1, 2, 3.
    pc.dac.fill(Rgb{1, 2, 3});
  }
  // Has to equal the colour the constructor fills in. No colour expected from a file here is the
  // same, so the two cannot be confused.
  const Rgb untouched{1, 2, 3};
};

struct ColourLine {
  const char* name;
  std::string line;
  // In DAC units, 0 to 63, while the line holds 0 to 255.
  Rgb expected;
};

// Test names and messages show the case by its name.
void PrintTo(const ColourLine& c, std::ostream* out) { *out << c.name; }

// PaletteFileTest already brings in the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class PaletteColourLine : public PaletteFileTest, public ::testing::WithParamInterface<ColourLine> {};

TEST_P(PaletteColourLine, SetsEntryZero) {
  write_text("palettes/kelpo.pal", pal_text("JASC-PAL", "1", {GetParam().line}));
  load_palette_file(pc, "palettes\\kelpo.pal");
  EXPECT_EQ(pc.dac[0], GetParam().expected);
  // The count is 1, so the next entry must keep the marker.
  EXPECT_EQ(pc.dac[1], untouched);
}

// Results follow value * 63 / 255, rounded: 200 gives 49.4, so 49. Red is what stands before the
// first space, green what lies between, blue what follows the last one. Hence "10 20" has no
// green, and a lone "200" is blue. Each part is read as far as it forms a number: "1e2" is 100,
// which gives 25, and a word gives 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, PaletteColourLine,
    ::testing::Values(
        ColourLine{"RedGreenBlue", "255 128 0", Rgb{63, 32, 0}},
        ColourLine{"TwoNumbersOnly", "10 20", Rgb{2, 0, 5}},
        ColourLine{"OneNumberOnly", "200", Rgb{0, 0, 49}},
        ColourLine{"SmallValues", "1 2 3", Rgb{0, 0, 1}},
        ColourLine{"NearTheMiddle", "127 128 192", Rgb{31, 32, 47}},
        ColourLine{"TopValues", "254 255 255", Rgb{63, 63, 63}},
        // Rounded to even before scaling: 2.5 is 2 (0), 3.5 is 4 (1).
        ColourLine{"HalvesRoundToEven", "2.5 3.5 0.5", Rgb{0, 1, 0}},
        ColourLine{"LeadingBlanks", "   255 0 0", Rgb{63, 0, 0}},
        ColourLine{"TwoSpacesMakeAnEmptyGreen", "255  255", Rgb{63, 0, 63}},
        ColourLine{"NumbersWithTextAfter", "12abc 1e2 64x", Rgb{3, 25, 16}},
        ColourLine{"NoNumberAtAll", "red green blue", Rgb{0, 0, 0}}),
    [](const ::testing::TestParamInfo<ColourLine>& info) { return std::string(info.param.name); });

TEST_F(PaletteFileTest, OnlyTheCountedEntriesChange) {
  // Two more colour lines than counted: they must be ignored, not loaded and not taken as an
  // error.
  write_text("palettes/kelpo.pal", pal_text("JASC-PAL", "2", {"255 0 0", "0 255 0", "0 0 255", "255 255 255"}));
  load_palette_file(pc, "palettes\\kelpo.pal");
  EXPECT_EQ(pc.dac[0], (Rgb{63, 0, 0}));
  EXPECT_EQ(pc.dac[1], (Rgb{0, 63, 0}));
  for (std::size_t i = 2; i < 256; ++i) {
    ASSERT_EQ(pc.dac[i], untouched) << i;
  }
  // The file has to be closed even though lines were left unread.
  EXPECT_TRUE(pc.files.open.empty());
}

TEST_F(PaletteFileTest, ColourLineTwoHundredFiftySixWritesEntryZeroAgain) {
  std::vector<std::string> lines(257, "0 0 0");
  lines[0] = "255 255 255";
  lines[255] = "128 128 128";
  // Index 256 wraps round to entry 0, so this line must replace the white of lines[0]: 0, 128, 255
  // becomes (0, 32, 63).
  lines[256] = "0 128 255";
  write_text("palettes/kelpo.pal", pal_text("JASC-PAL", "257", lines));
  load_palette_file(pc, "palettes\\kelpo.pal");
  EXPECT_EQ(pc.dac[0], (Rgb{0, 32, 63}));
  EXPECT_EQ(pc.dac[1], (Rgb{0, 0, 0}));
  EXPECT_EQ(pc.dac[255], (Rgb{32, 32, 32}));
}

TEST_F(PaletteFileTest, ZeroOrNegativeCountWritesNothing) {
  for (const char* count : {"0", "-3"}) {
    // The white colour line is there so that a reader ignoring the count would visibly change
    // entry 0. Each round rewrites the same file.
    write_text("palettes/kelpo.pal", pal_text("JASC-PAL", count, {"255 255 255"}));
    load_palette_file(pc, "palettes\\kelpo.pal");
    EXPECT_EQ(pc.dac[0], untouched) << count;
    EXPECT_TRUE(pc.files.open.empty());
  }
}

struct Signature {
  const char* name;
  std::string text;
  // False means the load returns without an error and leaves the DAC alone, so a caller gets no
  // sign that the colours were not loaded.
  bool accepted;
};

void PrintTo(const Signature& c, std::ostream* out) { *out << c.name; }

class PaletteSignature : public PaletteFileTest, public ::testing::WithParamInterface<Signature> {};

TEST_P(PaletteSignature, IsComparedInUpperCase) {
  write_text("palettes/kelpo.pal", pal_text(GetParam().text, "1", {"255 255 255"}));
  load_palette_file(pc, "palettes\\kelpo.pal");
  const Rgb expected = GetParam().accepted ? Rgb{63, 63, 63} : untouched;
  EXPECT_EQ(pc.dac[0], expected);
  EXPECT_TRUE(pc.files.open.empty());
}

// The whole line is compared once leading blanks are dropped: "JASC-PAL2" starts correctly and is
// still refused.
INSTANTIATE_TEST_SUITE_P(Signatures, PaletteSignature,
                         ::testing::Values(Signature{"Upper", "JASC-PAL", true}, Signature{"Lower", "jasc-pal", true},
                                           Signature{"Mixed", "Jasc-Pal", true},
                                           Signature{"LeadingBlanks", "  JASC-PAL", true},
                                           Signature{"Other", "JASC-PAX", false},
                                           Signature{"TrailingText", "JASC-PAL2", false},
                                           Signature{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<Signature>& info) { return std::string(info.param.name); });

struct NameCase {
  const char* name;
  std::string given;
  // Uses forward slashes, while given is a DOS path with backslashes.
  std::string opened;  // host path of the file expected to be read
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class PaletteName : public PaletteFileTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PaletteName, PalIsAppendedOnlyWhenThereIsNoDotAnywhere) {
  // Every candidate exists; only the one opened is white.
  for (const char* decoy : {"palettes/kelpo", "palettes/kelpo.pal", "pal.d/kelpo", "pal.d/kelpo.pal", "kelpo.x"}) {
    write_text(decoy, pal_text("JASC-PAL", "1", {"0 0 0"}));
  }
  // Must come after the loop, because it overwrites the decoy of the same name.
  write_text(GetParam().opened, pal_text("JASC-PAL", "1", {"255 255 255"}));
  load_palette_file(pc, GetParam().given);
  EXPECT_EQ(pc.dac[0], (Rgb{63, 63, 63}));
}

// The dot is looked for in the whole path, not just in the last part: the one in "pal.d" is enough
// to keep ".pal" from being added, so "pal.d/kelpo" is opened as it stands.
INSTANTIATE_TEST_SUITE_P(Names, PaletteName,
                         ::testing::Values(NameCase{"NoDot", "palettes\\kelpo", "palettes/kelpo.pal"},
                                           NameCase{"WithExtension", "palettes\\kelpo.pal", "palettes/kelpo.pal"},
                                           NameCase{"DotInTheDirectoryOnly", "pal.d\\kelpo", "pal.d/kelpo"},
                                           NameCase{"OtherExtension", "kelpo.x", "kelpo.x"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(PaletteFileTest, FewerLinesThanCountedStopAfterWritingTheOnesThere) {
  // Five are counted but two are there, so the read for entry 2 hits the end of the file.
  write_text("palettes/kelpo.pal", pal_text("JASC-PAL", "5", {"255 0 0", "0 255 0"}));
  try {
    load_palette_file(pc, "palettes\\kelpo.pal");
    FAIL() << "loaded";
  } catch (const GameError& error) {
    EXPECT_EQ(error.message, "Input past end of file");
  }
  // Entries are written as their lines are read and are not undone by the error, so a caller that
  // catches it is left with a partly changed palette.
  EXPECT_EQ(pc.dac[0], (Rgb{63, 0, 0}));
  EXPECT_EQ(pc.dac[1], (Rgb{0, 63, 0}));
  EXPECT_EQ(pc.dac[2], untouched);
  // The file is closed on the way out through the exception too.
  EXPECT_TRUE(pc.files.open.empty());
}

TEST_F(PaletteFileTest, TakesTheLowestFreeFileNumber) {
  write_text("ind/kelpo.stg", "1\r\n");
  // Occupies number 1 before the load, as a caller with a file already open would.
  open_text_file(pc, "ind\\kelpo.stg", 1);
  write_text("palettes/kelpo.pal", pal_text("JASC-PAL", "1", {"255 255 255"}));
  load_palette_file(pc, "palettes\\kelpo.pal");
  EXPECT_EQ(pc.dac[0], (Rgb{63, 63, 63}));
  EXPECT_EQ(pc.files.open.size(), 1U);
  // Number 1 is the one still open, so the reader used another number, closed it and left the
  // caller's file alone.
  EXPECT_EQ(pc.files.open.count(1), 1U);
}

TEST_F(PaletteFileTest, MissingFileStops) {
  // The fresh directory has no palettes folder either, so only the error's type is checked here,
  // not which message it carries.
  EXPECT_THROW(load_palette_file(pc, "palettes\\kelpo.pal"), GameError);
}

}  // namespace
}  // namespace kelpo::testing
