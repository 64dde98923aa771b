// Decimal numbers read into doubles, the nearest double to the number written
// (ties to even), as the C library's strtod reads them, without its long
// double arithmetic, which would be a tenth of the page's module.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kelpo {

// The whole text must be a number: an optional sign, digits with at most one
// point among them (at least one digit), then optionally e or E, a sign and
// digits. Too large for a double gives infinity, too small zero.
std::optional<double> parse_decimal(std::string_view text);

// A plain whole number: the whole text is digits, a minus sign first for a
// signed type; no blanks, no plus sign. Nothing when it is not, or when it
// does not fit the type.
template <typename Whole>
std::optional<Whole> parse_whole(std::string_view text) {
  Whole value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// The PC's whole numbers (BASIC's INTEGER): 16 bits.
inline constexpr int int16_lowest = -32768;
inline constexpr int int16_highest = 32767;
inline constexpr bool fits_16_bits(double value) { return value >= int16_lowest && value <= int16_highest; }
// "-32768 to 32767", as messages give the range.
inline std::string int16_range_text() {
  return std::to_string(int16_lowest) + " to " + std::to_string(int16_highest);
}

}  // namespace kelpo
