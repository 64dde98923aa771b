#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kelpo {
namespace {

// The host's strtod rounds correctly: the double it gives is the one to give.
std::uint64_t bits_of_strtod(const std::string& text) { return std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)); }

std::uint64_t bits_of_parse(const std::string& text) {
  const auto value = parse_decimal(text);
  EXPECT_TRUE(value.has_value()) << text;
  return std::bit_cast<std::uint64_t>(value.value_or(std::nan("")));
}

TEST(Decimal, ReadsAsStrtodDoes) {
  const std::string long_tail = "1." + std::string(900, '0') + "1";
  // Halfway between 1 and the next double, exactly: to the even one, unless
  // a digit far past those kept tips it.
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  const std::string halfway_tipped = halfway + std::string(800, '0') + "1";
  const std::string halfway_zeros = halfway + std::string(800, '0');
  const char* const cases[] = {
      "0", "-0", "+0", "000", "0.000", "1", "-1", "36.4", "0.1", ".5", "5.", "123.456", "1.5e3", "1.5E-3", "-2.5e+2",
      "1e22", "1e23", "1e-22", "1e-23", "123456789012345678901234567890",
      // Ties between two doubles go to the even one, unless any digit after says otherwise.
      "9007199254740993", "9007199254740995", "9007199254740993.00000000000000000000000000001",
      "4503599627370496.5", "4503599627370497.5",
      // The edges: the least normal, the least subnormal and half of it, the largest.
      "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9406564584124654e-324", "2.4703282292062327e-324",
      "2.4703282292062328e-324", "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
      "1e309", "1e-400", "1e999999999999999999999", "1e-999999999999999999999", "0e999999",
      // Either side of 15 digits and ten to the 22nd, where one division or product is enough.
      "205.5000", "313.2065", "999999999999999e22", "999999999999999e23", "123456789012345e-22",
      "123456789012345e-23", "1234567890123456e-22", "0.1234567890123456789", "8.5e-22", "3.3333333333333333",
      // Beyond the digits kept, the rest still counts.
      "0.0000000000000000000000000000000000000000000000000000001234",
  };
  for (const char* text : cases) EXPECT_EQ(bits_of_parse(text), bits_of_strtod(text)) << text;
  for (const std::string& text : {long_tail, halfway, halfway_tipped, halfway_zeros}) {
    EXPECT_EQ(bits_of_parse(text), bits_of_strtod(text)) << text;
  }
  EXPECT_EQ(*parse_decimal(halfway), 1.0);
  EXPECT_EQ(*parse_decimal(halfway_tipped), std::nextafter(1.0, 2.0));
  EXPECT_TRUE(std::signbit(*parse_decimal("-0")));
}

TEST(Decimal, ReadsManyNumbersAsStrtodDoes) {
  // Digits of every length up to past those kept, and exponents over the whole range.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % below;
  };
  for (int n = 0; n < 10000; ++n) {
    const std::size_t length = n % 10 == 0 ? 780 + next(60) : 1 + next(40);
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('0' + next(10));
    if (next(2) == 0) {
      const std::size_t point = next(length + 1);
      digits = digits.substr(0, point) + "." + digits.substr(point);
    }
    const std::string text = digits + "e" + std::to_string(static_cast<int>(next(700)) - 350 - static_cast<int>(length / 2));
    EXPECT_EQ(bits_of_parse(text), bits_of_strtod(text)) << text;
  }
}

TEST(Decimal, RefusesWhatIsNotANumber) {
  const char* const cases[] = {"", ".", "-", "+", "-.", "1.2.3", "1e", "1e+", "1e-", "e5", "abc", "1x", " 1", "1 ", "--1",
                               "1e5.5", "1e+-5", "0x10", "inf", "nan"};
  for (const char* text : cases) EXPECT_EQ(parse_decimal(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
}  // namespace kelpo
