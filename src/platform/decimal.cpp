/*
 * Turns decimal text into the nearest double. The parser reduces the text to a string of
 * significant digits and a power of ten, and nearest() picks a way to evaluate them: one
 * floating-point operation for short numbers, otherwise whole-number arithmetic of any size. The
 * long way yields at most 64 leading bits and a flag for anything nonzero below them, and
 * rounded() makes the only rounding from these. Zero never gets past the parser, since the later
 * steps need a nonzero number.
 */
#include "platform/decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kelpo {

namespace {

// Past this many significant digits the rest can only tip a tie, and one
// more nonzero digit stands for them all: a double's halfway points have at
// most 767 significant digits.
constexpr std::size_t max_digits = 800;

// Whole numbers of any size: 32-bit limbs, lowest first, no zero limb on top.
using Big = std::vector<std::uint32_t>;

// n = n * factor + add. The 64-bit carry cannot overflow, and an empty n (zero) stays empty when
// add is 0, which keeps zero limbs off the top.
void multiply_add(Big& n, std::uint32_t factor, std::uint32_t add) {
  std::uint64_t carry = add;
  for (std::uint32_t& limb : n) {
    carry += std::uint64_t{limb} * factor;
    limb = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

int bit_length(const Big& n) {
  return n.empty() ? 0 : static_cast<int>(32 * n.size()) - std::countl_zero(n.back());
}

bool bit(const Big& n, int i) { return (n[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1; }

Big shifted_left(const Big& n, int bits) {
  Big out(static_cast<std::size_t>(bits / 32), 0);
  const int shift = bits % 32;
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : n) {
    // Shifting a 32-bit limb by 32 is undefined, so a move by whole limbs is a case of its own. n
    // must not be zero, or the zero limbs put in below would end up on top.
    out.push_back(shift == 0 ? limb : limb << shift | carry);
    carry = shift == 0 ? 0 : limb >> (32 - shift);
  }
  if (carry != 0) out.push_back(carry);
  return out;
}

bool less(const Big& a, const Big& b) {
  // More limbs means a larger number only because no zero limb is ever left on top.
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// a -= b, b not above a.
void subtract(Big& a, const Big& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t d = std::int64_t{a[i]} - borrow - (i < b.size() ? std::int64_t{b[i]} : 0);
    borrow = d < 0;
    a[i] = static_cast<std::uint32_t>(d + (borrow << 32));
  }
  while (!a.empty() && a.back() == 0) a.pop_back();
}

Big power_of_ten(long long exponent) {
  Big n{1};
  for (long long i = 0; i < exponent; ++i) multiply_add(n, 10, 0);
  return n;
}

// (x + a fraction, nonzero when inexact) * 2^exponent, to the nearest double, ties to even.
double rounded(std::uint64_t x, int exponent, bool inexact) {
  // The power of two of the leading bit of the value. x must not be 0, which has no leading bit.
  const int top = 63 - std::countl_zero(x) + exponent;
  // The lowest bit a double keeps there: 52 below its top, 2^-1074 at the least.
  const int drop = std::max(top - 52, -1074) - exponent;
  if (drop <= 0) return std::ldexp(static_cast<double>(x), exponent);
  // x is below 2^64, so with more than 64 bits to drop it is less than half of the lowest bit
  // kept. At exactly 64 it can still round up to 1, but a shift by 64 is undefined, hence the
  // separate case below.
  if (drop > 64) return 0.0;
  std::uint64_t kept = drop == 64 ? 0 : x >> drop;
  const bool half = (x >> (drop - 1)) & 1;
  const bool beyond = inexact || (x & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
  // Up when past the half, or on the tie when kept is odd: 3 and a half goes to 4, 2 and a half
  // stays 2. A carry to 2^53 is still exact, and ldexp gives infinity if the result is too large.
  if (half && (beyond || (kept & 1) != 0)) ++kept;
  return std::ldexp(static_cast<double>(kept), exponent + drop);
}

// digits (no leading or trailing zero) * 10^exponent.
double nearest(const std::string& digits, long long exponent) {
  const auto count = static_cast<long long>(digits.size());
  if (count + exponent <= -324) return 0.0;  // below half the least double
  if (count - 1 + exponent >= 309) return HUGE_VAL;
  // Both exact, one rounding: the double nearest.
  static constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Fifteen digits stay below 2^53 and 10^22 is the last power of ten that a double holds exactly.
  // So 2.5 arrives as "25" and -1 and is 25 / 10.
  if (count <= 15 && exponent >= -22 && exponent <= 22) {
    double value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return exponent < 0 ? value / tens[-exponent] : value * tens[exponent];
  }
  Big n;
  for (const char c : digits) multiply_add(n, 10, static_cast<std::uint32_t>(c - '0'));
  if (exponent >= 0) {
    Big product = n;
    for (long long i = 0; i < exponent; ++i) multiply_add(product, 10, 0);
    const int length = bit_length(product);
    // Only the top 64 bits are kept; the bits below matter only in whether one of them is set.
    const int low = std::max(0, length - 64);
    std::uint64_t top = 0;
    for (int i = length - 1; i >= low; --i) top = top << 1 | bit(product, i);
    bool inexact = false;
    for (int i = 0; i < low && !inexact; ++i) inexact = bit(product, i);
    return rounded(top, low, inexact);
  }
  // n / 10^-exponent: scaled so that the quotient has 56 or 57 bits.
  Big divisor = power_of_ten(-exponent);
  // For 1e-23, n has 1 bit and the divisor 77, so shift is 132 and the quotient has 56 bits: at
  // least three more than a double keeps, enough to see the half.
  const int shift = bit_length(divisor) - bit_length(n) + 56;
  if (shift >= 0) {
    n = shifted_left(n, shift);
  } else {
    divisor = shifted_left(divisor, -shift);
  }
  std::uint64_t quotient = 0;
  // Long division in binary, highest bit first. What is left in n is the remainder, and a nonzero
  // one makes the quotient inexact.
  for (int j = 57; j >= 0; --j) {
    const Big part = shifted_left(divisor, j);
    if (!less(n, part)) {
      subtract(n, part);
      quotient |= std::uint64_t{1} << j;
    }
  }
  return rounded(quotient, -shift, !n.empty());
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::string digits;
  long long exponent = 0;
  bool any_digit = false;
  bool point = false;
  bool cut_nonzero = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    any_digit = true;
    // Leading zeros are not stored, but those after the point still count: 0.05 becomes "5" with
    // exponent -2.
    if (digits.empty() && c == '0') {
      if (point) --exponent;
    } else if (digits.size() < max_digits) {
      digits += c;
      if (point) --exponent;
    } else {
      cut_nonzero = cut_nonzero || c != '0';
      // A digit cut before the point still makes the number ten times larger; one cut after it
      // changes nothing here.
      if (!point) ++exponent;
    }
  }
  if (!any_digit) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool below = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return std::nullopt;
    long long written = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      written = std::min(written * 10 + (text[i] - '0'), 1'000'000'000LL);  // far past any double
    }
    exponent += below ? -written : written;
  }
  if (i != text.size()) return std::nullopt;
  // The added 1 sits just below the last digit kept, so a number slightly above a tie is not taken
  // for the tie itself.
  if (cut_nonzero) {
    digits += '1';
    --exponent;
  }
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  const double value = digits.empty() ? 0.0 : nearest(digits, exponent);
  // Negating last keeps the sign of zero: "-0" gives -0.0.
  return negative ? -value : value;
}

}  // namespace kelpo
