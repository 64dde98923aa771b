/*
 * Parses a JASC-PAL text into 256 colours, writes such a text back, and converts colours to what
 * the 6-bit DAC can show. Reading goes line by line through one shared buffer, and a fault in the
 * text throws ArtError with the path and line. shown_colour passes each component through
 * dac_level and back, so previews carry the same rounding as the screen.
 */
#include "palette.h"

#include "host/atomic_file.h"
#include "platform/decimal.h"
#include "platform/read_file.h"
#include "platform/words.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "indexed_image.h"

namespace kelpo::art {

namespace {

std::string trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  std::size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos ? std::string{} : line.substr(start);
}

}  // namespace

Palette read_palette(const std::filesystem::path& path) {
  std::istringstream in(read_file_text(path, image_limit));
  auto fail = [&](int line, const std::string& what) {
    throw ArtError(path.string() + ": line " + std::to_string(line) + ": " + what);
  };
  std::string line;
  int number = 0;
  auto next = [&]() {
    // number still counts the last line read, so the missing line is number + 1.
    if (!std::getline(in, line)) fail(number + 1, "unexpected end of file");
    ++number;
    line = trimmed(line);
  };
  next();
  std::string signature = line;
  for (char& c : signature) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (signature != "JASC-PAL") fail(1, "not a JASC-PAL file");
  // The second header line is read but not checked; the next call leaves the colour count in line.
  next();
  next();
  const auto given = parse_whole<int>(line);
  if (!given) fail(3, "colour count expected");
  const int count = *given;
  if (count < 1 || count > 256) fail(3, "colour count must be 1 to 256, not " + line);
  // Value-initialised, so entries past count stay black.
  Palette palette{};
  for (int i = 0; i < count; ++i) {
    next();
    const std::vector<std::string_view> fields = split_words(line);
    int rgb[3] = {0, 0, 0};
    for (std::size_t k = 0; k < 3; ++k) {
      // A wrong number of fields yields nullopt too, and so ends in the same error as a bad
      // number.
      const auto value = fields.size() == 3 ? parse_whole<int>(fields[k]) : std::nullopt;
      if (!value) fail(number, "colour " + std::to_string(i) + " must be three numbers \"R G B\"");
      rgb[k] = *value;
    }
    for (int v : rgb)
      if (v < 0 || v > 255) fail(number, "colour " + std::to_string(i) + " has a component outside 0..255");
    palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                                            static_cast<std::uint8_t>(rgb[2])};
  }
  return palette;
}

void write_palette(const std::filesystem::path& path, const Palette& palette) {
  std::ostringstream out;
  out << "JASC-PAL\r\n0100\r\n256\r\n";
  for (const Rgb8& c : palette) out << int{c.r} << ' ' << int{c.g} << ' ' << int{c.b} << "\r\n";
  write_file_whole(path, out.str());
}

// Rounds to the nearest level: 100 gives 24.7, so 25.
int dac_level(int component) { return static_cast<int>(std::lround(component * 63.0 / 255.0)); }

// 100 becomes level 25 and comes back as 101; 0 and 255 come back unchanged.
Rgb8 shown_colour(Rgb8 colour) {
  auto back = [](int v) { return static_cast<std::uint8_t>(std::lround(dac_level(v) * 255.0 / 63.0)); };
  return {back(colour.r), back(colour.g), back(colour.b)};
}

}  // namespace kelpo::art
