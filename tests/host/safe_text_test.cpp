// Outside text in messages: shown, never obeyed by the terminal, and cut when long.
#include "platform/safe_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kelpo {
namespace {

struct Shown {
  const char* name;
  // These are std::string and not const char* because a case may hold a zero byte. It then needs
  // its length spelled out: the eight bytes of "a\0b\tc\nd\x7f" would otherwise end after the "a".
  std::string text;
  std::string shown;
};

void PrintTo(const Shown& c, std::ostream* out) { *out << c.name; }

class PrintableTest : public ::testing::TestWithParam<Shown> {};

TEST_P(PrintableTest, EscapesWhatATerminalWouldObey) { EXPECT_EQ(printable(GetParam().text), GetParam().shown); }

// Valid UTF-8 passes unless it encodes a control character: C2 9B is well formed but stands for
// U+009B, which a terminal may obey. Cut and overlong sequences are escaped byte by byte. The
// "31m" is a separate literal because a hex escape would otherwise take in the digits after it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PrintableTest,
    ::testing::Values(Shown{"plain_text_as_it_is", "tiles\\olim.bsv: 20x20", "tiles\\olim.bsv: 20x20"},
                      Shown{"a_title_setting_escape", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
                      Shown{"nul_tab_newline_and_delete", std::string("a\0b\tc\nd\x7f", 8), "a\\x00b\\x09c\\x0ad\\x7f"},
                      Shown{"accents_kept", "d\xc3\xa9j\xc3\xa0 \xe2\x80\xa6", "d\xc3\xa9j\xc3\xa0 \xe2\x80\xa6"},
                      Shown{"a_c1_control_in_utf8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
                      Shown{"a_lone_c1_byte", "\x9b" "31m", "\\x9b31m"},
                      Shown{"a_cut_sequence", "ab\xe2\x80", "ab\\xe2\\x80"},
                      Shown{"an_overlong_slash", "\xc0\xaf", "\\xc0\\xaf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shortened, CutsAfterTwoHundredCharactersWithAnEllipsis) {
  EXPECT_EQ(shortened(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(shortened(std::string(100 * 1024, 'a')), std::string(200, 'a') + "…");
  // Characters, not bytes: an accent is one.
  std::string accents;
  for (int i = 0; i < 201; ++i) accents += "\xc3\xa9";
  // Each accent is two bytes, so the 200 characters kept are 400 bytes, and the 201st gives way to
  // the ellipsis.
  EXPECT_EQ(shortened(accents), accents.substr(0, 400) + "…");
  EXPECT_EQ(in_quotes("a\x1b"), "'a\\x1b'");
}

// A program's message with its arguments in it, as given or already escaped:
// each one is cut, control bytes escaped, the rest of the line kept.
TEST(MessageLine, CutsAndEscapesTheArgumentsItNames) {
  const std::string name = "\x1b]0;owned\x07" + std::string(1000, 'n');
  const std::string cut = "\\x1b]0;owned\\x07" + std::string(190, 'n') + "…";  // 200 characters, an escaped byte one of them
  const std::vector<std::string> args{"--stages", name};
  EXPECT_EQ(message_line("cannot read the stage file '" + name + "': a FIFO, not a file", args),
            "cannot read the stage file '" + cut + "': a FIFO, not a file");
  EXPECT_EQ(message_line("looked for in " + printable(name) + "/tiles", args), "looked for in " + cut + "/tiles");
  EXPECT_EQ(message_line("--stages: a short one \x07", args), "--stages: a short one \\x07");
}

}  // namespace
}  // namespace kelpo
