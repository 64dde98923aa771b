// The C library's math functions that kelpo and the libraries linked into
// it call, written here so that the loader need not map libm at all (its
// mapping, relocation and page faults are some tenth of a headless start).
// Each gives the value the standard defines, exactly, whatever the rounding
// mode (errno is left alone: nothing here reads it); pow, which only
// libpng's gamma and sCAL code refers to, goes to the system's own the
// first time it is called.
//
// Built with -fno-builtin: the compiler must not turn these bodies back
// into calls of the functions they define. Hidden: they are kelpo's alone,
// and the window module and the C library go on using their own.
#include <bit>
#include <cstdint>

#include <dlfcn.h>

namespace {

constexpr double two_52 = 0x1p52;  // from here on every double is whole
constexpr float two_23 = 0x1p23F;

bool negative(double x) { return (std::bit_cast<std::uint64_t>(x) >> 63) != 0; }
double magnitude(double x) { return x < 0 ? -x : x; }
// x's sign on a zero result: floor(-0.5) is -1, but ceil(-0.5) is -0.
double with_sign_of(double zero, double x) { return negative(x) ? -zero : zero; }

// Whole part of x (|x| < 2^52), towards zero, exactly.
double truncated(double x) { return static_cast<double>(static_cast<std::int64_t>(x)); }

// The x87 control word and the SSE MXCSR both keep the rounding mode.
constexpr int rounding_bits = 0xC00;  // FE_TONEAREST 0, FE_DOWNWARD 0x400, FE_UPWARD 0x800, FE_TOWARDZERO 0xC00

}  // namespace

#define KELPO_OWN __attribute__((visibility("hidden")))

extern "C" {

KELPO_OWN double floor(double x) noexcept {
  if (!(magnitude(x) < two_52)) return x;  // whole already, infinite or NaN
  double whole = truncated(x);
  if (whole > x) whole -= 1.0;
  return whole == 0.0 ? with_sign_of(0.0, x) : whole;
}

KELPO_OWN double ceil(double x) noexcept {
  if (!(magnitude(x) < two_52)) return x;
  double whole = truncated(x);
  if (whole < x) whole += 1.0;
  return whole == 0.0 ? with_sign_of(0.0, x) : whole;
}

// Adding and taking away 2^52 (with x's sign) leaves x rounded to a whole
// number by the current rounding mode: the sum has no bits below the units.
// The result takes x's sign, which also makes a zero -0 where x was
// negative. Branch-free: the stage reader and the jumps round thousands of
// times a game.
KELPO_OWN double nearbyint(double x) noexcept {
  constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
  const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t sign = b & sign_bit;
  if ((b & ~sign_bit) >= std::bit_cast<std::uint64_t>(two_52)) return x;  // whole already, infinite or NaN
  const double shift = std::bit_cast<double>(std::bit_cast<std::uint64_t>(two_52) | sign);
  const double whole = (x + shift) - shift;
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(whole) & ~sign_bit) | sign);
}

KELPO_OWN float nearbyintf(float x) noexcept {
  constexpr std::uint32_t sign_bit = std::uint32_t{1} << 31;
  const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t sign = b & sign_bit;
  if ((b & ~sign_bit) >= std::bit_cast<std::uint32_t>(two_23)) return x;
  const float shift = std::bit_cast<float>(std::bit_cast<std::uint32_t>(two_23) | sign);
  const float whole = (x + shift) - shift;
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(whole) & ~sign_bit) | sign);
}

// Halves away from zero; x - its whole part is exact below 2^52.
KELPO_OWN long long llround(double x) noexcept {
  if (!(magnitude(x) < two_52)) return static_cast<long long>(x);
  double whole = truncated(x);
  const double rest = x - whole;
  if (rest >= 0.5) whole += 1.0;
  if (rest <= -0.5) whole -= 1.0;
  return static_cast<long long>(whole);
}

KELPO_OWN long lround(double x) noexcept { return static_cast<long>(llround(x)); }

// x as a fraction in [0.5, 1) times 2 to *exponent.
KELPO_OWN double frexp(double x, int* exponent) noexcept {
  std::uint64_t b = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((b >> 52) & 0x7FF);
  if (biased == 0) {  // zero or subnormal
    *exponent = 0;
    if (x == 0.0) return x;
    const double fraction = frexp(x * 0x1p64, exponent);  // normal now
    *exponent -= 64;
    return fraction;
  }
  if (biased == 0x7FF) {  // infinite or NaN
    *exponent = 0;
    return x + x;
  }
  *exponent = biased - 0x3FE;
  b = (b & 0x800FFFFFFFFFFFFFULL) | 0x3FE0000000000000ULL;
  return std::bit_cast<double>(b);
}

// x times 2^n, rounded once: the steps past the exponent's range are exact,
// and the last one to a subnormal goes through 2^53 so that it rounds once.
KELPO_OWN double ldexp(double x, int n) noexcept {
  constexpr double two_1023 = 0x1p1023;
  constexpr double two_minus_969 = 0x1p-969;  // 2^-1022 times 2^53
  double y = x;
  if (n > 1023) {
    y *= two_1023;
    n -= 1023;
    if (n > 1023) {
      y *= two_1023;
      n -= 1023;
      if (n > 1023) n = 1023;
    }
  } else if (n < -1022) {
    y *= two_minus_969;
    n += 1022 - 53;
    if (n < -1022) {
      y *= two_minus_969;
      n += 1022 - 53;
      if (n < -1022) n = -1022;
    }
  }
  return y * std::bit_cast<double>(static_cast<std::uint64_t>(0x3FF + n) << 52);
}

// The whole part into *whole, the rest returned, both with x's sign.
KELPO_OWN double modf(double x, double* whole) noexcept {
  if (x != x) {  // NaN
    *whole = x;
    return x;
  }
  if (!(magnitude(x) < two_52)) {  // whole already, or infinite
    *whole = x;
    return with_sign_of(0.0, x);
  }
  const double part = truncated(x);
  *whole = part == 0.0 ? with_sign_of(0.0, x) : part;
  const double rest = x - part;
  return rest == 0.0 ? with_sign_of(0.0, x) : rest;
}

KELPO_OWN double pow(double x, double y) noexcept {
  using Pow = double (*)(double, double);
  static const Pow system_pow = [] {
    void* libm = ::dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    return libm != nullptr ? reinterpret_cast<Pow>(::dlsym(libm, "pow")) : nullptr;
  }();
  if (system_pow == nullptr) __builtin_trap();
  return system_pow(x, y);
}

KELPO_OWN int fegetround(void) noexcept {
  unsigned int mxcsr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  return static_cast<int>((mxcsr >> 3) & rounding_bits);
}

KELPO_OWN int fesetround(int mode) noexcept {
  if ((mode & ~rounding_bits) != 0) return 1;
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~rounding_bits) | mode);
  __asm__ volatile("fldcw %0" : : "m"(control));
  unsigned int mxcsr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr = (mxcsr & ~(static_cast<unsigned int>(rounding_bits) << 3)) | (static_cast<unsigned int>(mode) << 3);
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
  return 0;
}

}  // extern "C"
