// The text screen's 8x16 glyphs for code page 437, drawn for this game.
#pragma once

#include <array>
#include <cstdint>

namespace kelpo {

using Glyph = std::array<std::uint8_t, 16>;  // rows top to bottom, bit 7 = leftmost pixel

// Every code has a glyph; codes without a drawing show a visible fallback.
const Glyph& glyph(std::uint8_t code);
// Whether the code has a real drawing (not the fallback).
bool has_glyph(std::uint8_t code);

}  // namespace kelpo
