// kelpo's own math functions give what the system's libm gives, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <dlfcn.h>

extern "C" {
double floor(double) noexcept;
double ceil(double) noexcept;
double nearbyint(double) noexcept;
float nearbyintf(float) noexcept;
long long llround(double) noexcept;
long lround(double) noexcept;
double frexp(double, int*) noexcept;
double ldexp(double, int) noexcept;
double modf(double, double*) noexcept;
double pow(double, double) noexcept;
int fegetround(void) noexcept;
int fesetround(int) noexcept;
}

namespace {

// The system's own function of that name, from libm itself.
template <typename F>
F system_function(const char* name) {
  // The handle is never closed, so the functions taken from it stay valid for the whole run.
  // Looking a name up through this handle searches libm and what it depends on, not the program,
  // so a function of the same name in the program is not returned by mistake.
  static void* const libm = ::dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(libm, nullptr);
  return reinterpret_cast<F>(::dlsym(libm, name));
}

// kelpo's own, called through its address: a call by name may be worked
// out by the compiler in place.
template <typename F>
F own(F function) {
  // Reading a volatile pointer back hides from the compiler which function it holds, so a real
  // call has to be made.
  F volatile kept = function;
  return kept;
}

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 count as different, and a NaN
// can equal another with the same bits, where == would say no.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The values sit where rounding code tends to go wrong. 0.49999999999999994 is the double just
// below 0.5: adding 0.5 and taking the floor would give 1 instead of 0. 4503599627370495.5 is just
// under 2^52, the last stretch where a double can still hold a half. 5e-324 is the smallest
// subnormal and 2.2250738585072014e-308 the smallest normal number.
const std::vector<double>& samples() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  static const std::vector<double> values = {
      0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 0.5000000000000001, 0.49999999999999994, -0.49999999999999994, 1.0, -1.0,
      1.5, -1.5, 2.5, -2.5, 3.5, 36.4, -36.4, 123456.789, -123456.789, 4503599627370495.5, -4503599627370495.5,
      4503599627370496.0, 9007199254740993.0, 1e300, -1e300, 5e-324, -5e-324, 2.2250738585072014e-308, inf, -inf,
      std::numeric_limits<double>::quiet_NaN(), 0.001 * 7, 1.0 / 3.0, 65535.999, -32768.5,
  };
  return values;
}

TEST(PlainMath, RoundsAsTheSystemDoes) {
  using D = double (*)(double);
  const D system_floor = system_function<D>("floor");
  const D system_ceil = system_function<D>("ceil");
  const D system_nearbyint = system_function<D>("nearbyint");
  const auto system_nearbyintf = system_function<float (*)(float)>("nearbyintf");
  const auto system_llround = system_function<long long (*)(double)>("llround");
  const D our_floor = own<D>(&floor);
  const D our_ceil = own<D>(&ceil);
  const D our_nearbyint = own<D>(&nearbyint);
  const auto our_nearbyintf = own<float (*)(float)>(&nearbyintf);
  const auto our_llround = own<long long (*)(double)>(&llround);
  const auto system_lround = system_function<long (*)(double)>("lround");
  const auto our_lround = own<long (*)(double)>(&lround);
  const auto our_fesetround = own<int (*)(int)>(&fesetround);
  const auto our_fegetround = own<int (*)()>(&fegetround);
  // nearbyint follows the mode: 2.5 gives 2 to nearest and 3 upward, -2.5 gives -3 downward and -2
  // toward zero. floor, ceil, llround and lround must not follow it, so they are checked in each
  // mode as well.
  for (const int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(our_fesetround(mode), 0);
    ASSERT_EQ(our_fegetround(), mode);
    // Worked out before a line is printed: printing rounds by the mode too.
    std::vector<std::uint64_t> got;
    std::vector<std::uint64_t> want;
    for (const double x : samples()) {
      const auto f = static_cast<float>(x);
      // Results are pushed in a fixed order: floor, ceil, nearbyint, nearbyintf, then llround and
      // lround where they apply. The index in a failure message can be traced back by that: 0.0
      // takes results 0 to 5 and -0.0 takes 6 to 11, so result 8 is nearbyint(-0.0).
      got.insert(got.end(), {bits(our_floor(x)), bits(our_ceil(x)), bits(our_nearbyint(x)),
                             std::bit_cast<std::uint32_t>(our_nearbyintf(f))});
      want.insert(want.end(), {bits(system_floor(x)), bits(system_ceil(x)), bits(system_nearbyint(x)),
                               std::bit_cast<std::uint32_t>(system_nearbyintf(f))});
      // 9e18 lies just under 2^63, the limit of a 64-bit integer. Beyond it, and for infinities
      // and NaN, the integer result is unspecified, so the two libraries could rightly differ.
      if (std::isfinite(x) && std::fabs(x) < 9e18) {
        got.insert(got.end(), {static_cast<std::uint64_t>(our_llround(x)), static_cast<std::uint64_t>(our_lround(x))});
        want.insert(want.end(),
                    {static_cast<std::uint64_t>(system_llround(x)), static_cast<std::uint64_t>(system_lround(x))});
      }
    }
    our_fesetround(FE_TONEAREST);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "result " << i << " in mode " << mode;
  }
}

TEST(PlainMath, SplitsAndScalesAsTheSystemDoes) {
  const auto system_frexp = system_function<double (*)(double, int*)>("frexp");
  const auto system_modf = system_function<double (*)(double, double*)>("modf");
  const auto system_ldexp = system_function<double (*)(double, int)>("ldexp");
  const auto our_frexp = own<double (*)(double, int*)>(&frexp);
  const auto our_modf = own<double (*)(double, double*)>(&modf);
  const auto our_ldexp = own<double (*)(double, int)>(&ldexp);
  for (const double x : samples()) {
    // Both exponents start from the same odd value, so a function that fails to store one is
    // caught when the other does.
    int our_exponent = -7;
    int system_exponent = -7;
    EXPECT_EQ(bits(our_frexp(x, &our_exponent)), bits(system_frexp(x, &system_exponent))) << "frexp " << x;
    // The standard leaves the exponent unspecified for an infinity or a NaN, so only the returned
    // value is compared there.
    if (std::isfinite(x)) {
      EXPECT_EQ(our_exponent, system_exponent) << "frexp " << x;
    }
    double our_whole = 0;
    double system_whole = 0;
    EXPECT_EQ(bits(our_modf(x, &our_whole)), bits(system_modf(x, &system_whole))) << "modf " << x;
    // Bits matter for the whole part too: for -0.3 it is -0.0, not 0.0.
    EXPECT_EQ(bits(our_whole), bits(system_whole)) << "modf " << x;
    // The exponents reach past both ends of the range. 1.0 scaled by -1074 is the smallest
    // subnormal; by -1075 it is exactly half of that and rounds to zero, while 1.5 rounds up to
    // the smallest subnormal. 5e-324 scaled by 2046 is still finite, about 2^972, which a single
    // multiplication by a power of two cannot reach.
    for (const int n : {0, 1, -1, 52, -52, 1023, 1024, -1022, -1074, -1075, 2000, -2000, 2046, -2100}) {
      EXPECT_EQ(bits(our_ldexp(x, n)), bits(system_ldexp(x, n))) << "ldexp " << x << " " << n;
    }
  }
}

// A negative base gives a NaN with the fractional powers 0.5 and 2.2, so this covers the bits of
// an invalid result as well as ordinary ones. A refused mode must also leave the current one
// alone, which the last check reads back.
TEST(PlainMath, PowIsTheSystemsAndAnUnknownRoundingModeIsRefused) {
  const auto system_pow = system_function<double (*)(double, double)>("pow");
  const auto our_pow = own<double (*)(double, double)>(&pow);
  for (const double x : {2.0, 0.45455, 10.0, -3.0}) {
    for (const double y : {0.5, 2.2, -1.0, 3.0}) EXPECT_EQ(bits(our_pow(x, y)), bits(system_pow(x, y))) << x << " " << y;
  }
  EXPECT_NE(own<int (*)(int)>(&fesetround)(0x1234), 0);
  EXPECT_EQ(own<int (*)()>(&fegetround)(), FE_TONEAREST);
}

}  // namespace

