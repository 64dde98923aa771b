// The JASC-PAL palette file: each colour goes into the DAC as soon as it is read.
#include "gfx/palette_file.h"

#include <cmath>
#include <cstdint>

namespace kelpo {

namespace {

// The low 8 bits of a whole number held in a double. Past 2^60 a double
// is a multiple of 256, so only smaller values have any low bits.
int low_byte(double whole) {
  if (!std::isfinite(whole) || std::fabs(whole) >= 0x1p60) {
    return 0;
  }
  return static_cast<int>(static_cast<std::int64_t>(whole) & 0xFF);
}

// One component of a colour line: the number rounded half to even, then
// brought from the file's 0..255 to the DAC's 0..63, rounded again.
int dac_component(const std::string& text) {
  const double whole = std::nearbyint(basic_val(text));
  return low_byte(std::nearbyint(whole * 63.0 / 255.0));
}

// Takes the text up to and including the first space off the front of the
// line. Without a space the taken text is empty and the line stays whole.
std::string take_through_space(std::string& line) {
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) {
    return {};
  }
  std::string taken = line.substr(0, space + 1);
  line.erase(0, space + 1);
  return taken;
}

std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

void read_colours(Platform& pc, int number, std::string& reading) {
  reading = "line 1, the signature";
  if (upper_case(read_field(pc, number)) != "JASC-PAL") {
    return;
  }
  reading = "line 2, the version";
  read_field(pc, number);  // the format's version
  reading = "line 3, the colour count";
  const int count = read_integer_field(pc, number);
  for (int i = 0; i < count; ++i) {
    reading = "colour " + std::to_string(i + 1) + " of " + std::to_string(count);
    std::string line = read_field(pc, number);
    const int red = dac_component(take_through_space(line));
    const int green = dac_component(take_through_space(line));
    const int blue = dac_component(line);
    // The DAC's index register is one byte: line 256 lands on entry 0 again.
    dac_write(pc, i & 0xFF, red, green, blue);
  }
}

}  // namespace

void load_palette_file(Platform& pc, std::string name) {
  if (name.find('.') == std::string::npos) {
    name += ".pal";
  }
  const int number = lowest_free_file_number(pc);
  open_text_file(pc, name, number);
  std::string reading;
  try {
    read_colours(pc, number, reading);
  } catch (GameError& error) {
    close_file(pc, number);
    if (error.detail.empty()) throw GameError(error.code, error.message, error.file, "reading " + reading);
    throw;
  } catch (...) {
    close_file(pc, number);
    throw;
  }
  close_file(pc, number);
}

}  // namespace kelpo
