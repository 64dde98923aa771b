// Decimal numbers read into doubles, the nearest double to the number written
// (ties to even), as the C library's strtod reads them, without its long
// double arithmetic, which would be a tenth of the page's module.
#pragma once

#include <optional>
#include <string_view>

namespace kelpo {

// The whole text must be a number: an optional sign, digits with at most one
// point among them (at least one digit), then optionally e or E, a sign and
// digits. Too large for a double gives infinity, too small zero.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace kelpo
