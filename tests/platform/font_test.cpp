/*
 * Checks the sixteen-row bitmaps that glyph() returns against has_glyph(), which tells the drawn
 * codes from those that fall back to one shared shape. Plain tests cover letters, accents, shades,
 * blocks and the fallback, reading pixels through lit() and blank(). The BoxJoin suite takes one
 * line character at a time, turns its four arms into expected edge bits and compares them with the
 * glyph's border. Its second test walks inwards from that border to find pixels left on their own,
 * and a table of drawn rows settles how junctions look.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <string>
#include <string_view>

namespace kelpo {
namespace {

// The top bit is the leftmost pixel: column 0 tests 0x80 and column 7 tests 0x01. Row must be 0 to
// 15 and column 0 to 7, since neither is checked here.
bool lit(const Glyph& g, int row, int column) { return (g[static_cast<std::size_t>(row)] & (0x80U >> column)) != 0; }

bool blank(const Glyph& g) {
  for (std::uint8_t row : g) {
    if (row != 0) return false;
  }
  return true;
}

TEST(Font, EveryPrintableAsciiCodeIsDrawnAndOnlySpaceIsBlank) {
  for (int code = 32; code <= 126; ++code) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(has_glyph(static_cast<std::uint8_t>(code)));
    // Both sides are truth values, so one line demands a blank glyph for 32 and at least one lit
    // pixel for the other 94 codes.
    EXPECT_EQ(blank(glyph(static_cast<std::uint8_t>(code))), code == ' ');
  }
}

TEST(Font, LettersAreAllDifferent) {
  // Starts at 33 because the space is already set apart as the one blank glyph; digits and
  // punctuation are compared along with the letters.
  for (int a = 33; a <= 126; ++a) {
    for (int b = a + 1; b <= 126; ++b) {
      EXPECT_NE(glyph(static_cast<std::uint8_t>(a)), glyph(static_cast<std::uint8_t>(b))) << a << " and " << b;
    }
  }
}

TEST(Font, FrenchAccentedLettersKeepTheirBaseLetterAndAddAMark) {
  struct Case {
    int code;
    char base;
  };
  const Case cases[] = {{130, 'e'}, {131, 'a'}, {133, 'a'}, {135, 'c'}, {136, 'e'}, {137, 'e'},
                        {138, 'e'}, {147, 'o'}, {148, 'o'}, {150, 'u'}, {151, 'u'}, {129, 'u'},
                        {128, 'C'}, {144, 'E'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Glyph& accented = glyph(static_cast<std::uint8_t>(c.code));
    const Glyph& base = glyph(static_cast<std::uint8_t>(c.base));
    ASSERT_TRUE(has_glyph(static_cast<std::uint8_t>(c.code)));
    EXPECT_NE(accented, base);
    for (std::size_t row = 0; row < base.size(); ++row) {
      // The mask keeps the accented pixels that the base also has, so equality means no base pixel
      // was lost. A base row of 0x3C passes with 0x7C but fails with 0x38.
      EXPECT_EQ(accented[row] & base[row], base[row]) << "row " << row;
    }
  }
  // The dotted i gives up its dot to the accent.
  for (int code : {139, 140}) {
    EXPECT_TRUE(has_glyph(static_cast<std::uint8_t>(code)));
    EXPECT_NE(glyph(static_cast<std::uint8_t>(code)), glyph('i'));
  }
}

// The edge pixels each line character must light so that neighbours join:
// single lines at row 7 / columns 3-4, double at rows 6 and 8 / columns 1-2
// and 5-6. The 9th column of the cell copies column 7.
struct BoxCase {
  int code;
  std::string_view arms;  // up, down, left, right: '.', 's' or 'd'
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.code << " arms " << c.arms; }

class BoxJoin : public testing::TestWithParam<BoxCase> {};

std::uint8_t expected_edge_rows(char arm) {
  return arm == 's' ? 0x02 : arm == 'd' ? 0x05 : 0x00;  // bits 2, 1, 0: rows 6, 7, 8
}
// 0x18 is 00011000, columns 3 and 4; 0x66 is 01100110, columns 1, 2, 5 and 6. These are whole
// glyph rows, so the top and bottom bytes can be compared with them directly.
std::uint8_t expected_edge_columns(char arm) {
  return arm == 's' ? 0x18 : arm == 'd' ? 0x66 : 0x00;
}
// Packs rows 6 to 8 of one column into bits 2 to 0, the layout expected_edge_rows() uses. A double
// line lit at rows 6 and 8 gives 4 + 1 = 5.
std::uint8_t column_edge(const Glyph& g, int column) {
  std::uint8_t bits = 0;
  for (int row = 6; row <= 8; ++row) {
    if (lit(g, row, column)) bits = static_cast<std::uint8_t>(bits | (1U << (8 - row)));
  }
  return bits;
}

TEST_P(BoxJoin, LinesReachTheCellEdgesWhereTheyLeave) {
  const BoxCase& c = GetParam();
  const Glyph& g = glyph(static_cast<std::uint8_t>(c.code));
  EXPECT_TRUE(has_glyph(static_cast<std::uint8_t>(c.code)));
  EXPECT_EQ(g[0], expected_edge_columns(c.arms[0])) << "top edge";
  EXPECT_EQ(g[15], expected_edge_columns(c.arms[1])) << "bottom edge";
  EXPECT_EQ(column_edge(g, 0), expected_edge_rows(c.arms[2])) << "left edge";
  EXPECT_EQ(column_edge(g, 7), expected_edge_rows(c.arms[3])) << "right edge";
  // Rows 6 to 8 were compared bit for bit above; this covers the remaining rows of both side
  // columns, where no arm may light anything.
  for (int column : {0, 7}) {
    for (int row : {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15}) {
      EXPECT_FALSE(lit(g, row, column)) << "stray pixel at row " << row << ", column " << column;
    }
  }
}

TEST_P(BoxJoin, InnerAndOuterLinesAreConnected) {
  // Every lit pixel of a line character belongs to a line that reaches an
  // edge: no loose fragments are left from the double lines' middles.
  const BoxCase& c = GetParam();
  const Glyph& g = glyph(static_cast<std::uint8_t>(c.code));
  bool seen[16][8] = {};
  // A pixel is marked seen as it is pushed, so it is pushed at most once and 16 * 8 = 128 entries
  // cannot overflow.
  int stack[128][2];
  int top = 0;
  for (int r = 0; r < 16; ++r) {
    for (int col = 0; col < 8; ++col) {
      const bool edge = r == 0 || r == 15 || col == 0 || col == 7;
      if (edge && lit(g, r, col)) {
        seen[r][col] = true;
        stack[top][0] = r;
        stack[top][1] = col;
        ++top;
      }
    }
  }
  while (top > 0) {
    --top;
    const int r = stack[top][0];
    const int col = stack[top][1];
    const int next[4][2] = {{r - 1, col}, {r + 1, col}, {r, col - 1}, {r, col + 1}};
    for (const auto& n : next) {
      // The range test must come before seen and lit() are indexed: from row 0 the first neighbour
      // is row -1.
      if (n[0] < 0 || n[0] > 15 || n[1] < 0 || n[1] > 7) continue;
      if (seen[n[0]][n[1]] || !lit(g, n[0], n[1])) continue;
      seen[n[0]][n[1]] = true;
      stack[top][0] = n[0];
      stack[top][1] = n[1];
      ++top;
    }
  }
  for (int r = 0; r < 16; ++r) {
    for (int col = 0; col < 8; ++col) {
      EXPECT_EQ(lit(g, r, col), seen[r][col]) << "loose pixel at row " << r << ", column " << col;
    }
  }
}

// Code 181 with "ssd." expects 0x18 at the top and bottom edges, 0x05 at the left and nothing at
// the right. The function at the end names that case code181.
INSTANTIATE_TEST_SUITE_P(
    LineCharacters, BoxJoin,
    testing::Values(BoxCase{179, "ss.."}, BoxCase{180, "sss."}, BoxCase{181, "ssd."}, BoxCase{182, "dds."},
                    BoxCase{183, ".ds."}, BoxCase{184, ".sd."}, BoxCase{185, "ddd."}, BoxCase{186, "dd.."},
                    BoxCase{187, ".dd."}, BoxCase{188, "d.d."}, BoxCase{189, "d.s."}, BoxCase{190, "s.d."},
                    BoxCase{191, ".ss."}, BoxCase{192, "s..s"}, BoxCase{193, "s.ss"}, BoxCase{194, ".sss"},
                    BoxCase{195, "ss.s"}, BoxCase{196, "..ss"}, BoxCase{197, "ssss"}, BoxCase{198, "ss.d"},
                    BoxCase{199, "dd.s"}, BoxCase{200, "d..d"}, BoxCase{201, ".d.d"}, BoxCase{202, "d.dd"},
                    BoxCase{203, ".ddd"}, BoxCase{204, "dd.d"}, BoxCase{205, "..dd"}, BoxCase{206, "dddd"},
                    BoxCase{207, "s.dd"}, BoxCase{208, "d.ss"}, BoxCase{209, ".sdd"}, BoxCase{210, ".dss"},
                    BoxCase{211, "d..s"}, BoxCase{212, "s..d"}, BoxCase{213, ".s.d"}, BoxCase{214, ".d.s"},
                    BoxCase{215, "ddss"}, BoxCase{216, "ssdd"}, BoxCase{217, "s.s."}, BoxCase{218, ".s.s"}),
    [](const testing::TestParamInfo<BoxCase>& info) { return "code" + std::to_string(info.param.code); });

// Where lines of different kinds meet, the middle rows 5-9 decide how the
// frame reads: the inner and outer lines of a double line each turn the
// corner, and a single line crosses a double one only when it goes on.
TEST(Font, JunctionsOfDoubleAndSingleLines) {
  struct Case {
    int code;
    std::array<std::string_view, 5> rows;
  };
  const Case cases[] = {
      {201, {"........", ".#######", ".##.....", ".##..###", ".##..##."}},  // corner, both double
      {206, {".##..##.", "###..###", "........", "###..###", ".##..##."}},  // double cross
      {209, {"........", "########", "........", "########", "...##..."}},  // single stops at the near line
      {216, {"...##...", "########", "...##...", "########", "...##..."}},  // single crosses the double
      {199, {".##..##.", ".##..##.", ".##..###", ".##..##.", ".##..##."}},  // single meets the near line
      {215, {".##..##.", ".##..##.", "########", ".##..##.", ".##..##."}},  // single crosses the double
      {213, {"........", "...#####", "...##...", "...#####", "...##..."}},  // single closes the corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Glyph& g = glyph(static_cast<std::uint8_t>(c.code));
    for (int i = 0; i < 5; ++i) {
      std::string drawn;
      for (int column = 0; column < 8; ++column) drawn += lit(g, 5 + i, column) ? '#' : '.';
      EXPECT_EQ(drawn, c.rows[static_cast<std::size_t>(i)]) << "row " << 5 + i;
    }
  }
}

TEST(Font, ShadesGrowDarkerAndBlocksFillTheirPart) {
  auto count = [](const Glyph& g) {
    int n = 0;
    for (std::uint8_t row : g) n += std::popcount(row);
    return n;
  };
  EXPECT_EQ(count(glyph(176)), 32);
  EXPECT_EQ(count(glyph(177)), 64);
  EXPECT_EQ(count(glyph(178)), 96);
  EXPECT_EQ(count(glyph(219)), 128);
  // Rows 7 and 8 lie on either side of the middle, so the pair shows that a half block stops
  // exactly there: 220 fills below, 223 above.
  EXPECT_EQ(glyph(220)[7], 0);
  EXPECT_EQ(glyph(220)[8], 0xFF);
  EXPECT_EQ(glyph(223)[7], 0xFF);
  EXPECT_EQ(glyph(223)[8], 0);
  EXPECT_EQ(glyph(221)[0], 0xF0);
  EXPECT_EQ(glyph(222)[15], 0x0F);
}

TEST(Font, UndrawnCodesShowAVisibleFallback) {
  for (int code : {1, 2, 31, 127, 157, 226, 240, 253}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(has_glyph(static_cast<std::uint8_t>(code)));
    EXPECT_FALSE(blank(glyph(static_cast<std::uint8_t>(code))));
    // Code 1 has no glyph of its own, so its picture serves as the reference for the fallback.
    EXPECT_EQ(glyph(static_cast<std::uint8_t>(code)), glyph(1));
  }
  EXPECT_NE(glyph(1), glyph(' '));
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and never end the
  // loop.
  for (int code = 0; code < 256; ++code) {
    if (has_glyph(static_cast<std::uint8_t>(code))) {
      EXPECT_NE(glyph(static_cast<std::uint8_t>(code)), glyph(1)) << code;
    }
  }
}

}  // namespace
}  // namespace kelpo
