// Palette fades: 64 steps of one unit per component, read back from the DAC
// every step, so whatever is in the DAC when a fade starts is where it starts.
#include "gfx/fade.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelpo {

namespace {

constexpr int fade_steps = 64;

// A step works on the DAC's 768 component bytes in one run, as the VGA's
// own auto-incrementing index walked them.
static_assert(sizeof(std::array<Rgb, 256>) == 3 * 256);
constexpr std::size_t component_count = 3 * 256;

std::uint8_t* components(std::array<Rgb, 256>& dac) { return reinterpret_cast<std::uint8_t*>(dac.data()); }
const std::uint8_t* components(const std::array<Rgb, 256>& dac) {
  return reinterpret_cast<const std::uint8_t*>(dac.data());
}

// What the DAC keeps of a value written to it: 6 bits.
constexpr std::uint8_t kept = 0x3F;

#if defined(__SSE2__)
// Sixteen components at a time, with the saturating byte arithmetic the
// steps are made of (a fade is some 900 steps of a game).
static_assert(component_count % 16 == 0);

__m128i load16(const std::uint8_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); }
void store16(std::uint8_t* to, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value); }
#endif

}  // namespace

void fade_out_step(Platform& pc) {
  std::uint8_t* c = components(pc.dac);
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  const __m128i six_bits = _mm_set1_epi8(kept);
  // c - 1, and 0 stays 0.
  for (std::size_t i = 0; i < component_count; i += 16) {
    store16(c + i, _mm_and_si128(_mm_subs_epu8(load16(c + i), one), six_bits));
  }
#else
  for (std::size_t i = 0; i < component_count; ++i) {
    c[i] = static_cast<std::uint8_t>((c[i] > 0 ? c[i] - 1 : 0) & kept);
  }
#endif
}

void fade_in_step(Platform& pc, const SavedPalette& saved) {
  std::uint8_t* c = components(pc.dac);
  const std::uint8_t* goal = components(saved.dac);
  // Only ever raised: colours loaded while the screen was dark keep
  // whichever is brighter, theirs or the recorded one.
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  const __m128i six_bits = _mm_set1_epi8(kept);
  for (std::size_t i = 0; i < component_count; i += 16) {
    const __m128i now = load16(c + i);
    // One up where the goal is higher: the goal's lead, at most 1.
    const __m128i up = _mm_min_epu8(_mm_subs_epu8(load16(goal + i), now), one);
    store16(c + i, _mm_and_si128(_mm_add_epi8(now, up), six_bits));
  }
#else
  for (std::size_t i = 0; i < component_count; ++i) {
    c[i] = static_cast<std::uint8_t>((c[i] < goal[i] ? c[i] + 1 : c[i]) & kept);
  }
#endif
}

void fade_out(Platform& pc, SavedPalette& saved) {
  wait_ticks(pc, 7.0F);
  saved.dac = pc.dac;
  for (int step = 0; step < fade_steps; ++step) {
    wait_retrace_over(pc);
    fade_out_step(pc);
    // Palette access is free here: one step per displayed frame keeps the
    // fade as slow as the VGA made it.
    wait_next_frame(pc);
  }
  wait_ticks(pc, 4.0F);
}

void fade_in(Platform& pc, const SavedPalette& saved) {
  wait_ticks(pc, 7.0F);
  for (int step = 0; step < fade_steps; ++step) {
    wait_retrace_over(pc);
    fade_in_step(pc, saved);
    wait_next_frame(pc);
  }
}

}  // namespace kelpo
