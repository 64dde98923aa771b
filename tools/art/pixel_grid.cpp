/*
 * Turns a text sprite source into an indexed image, or stops with an ArtError that names the file.
 * The source is split into lines first. A header loop then fills a table from character to palette
 * index until it meets the grid line, and the lines after that become pixel rows looked up in the
 * table. A mirror line ends the reading early and gives the flipped image of another sprite,
 * fetched through the caller's lookup.
 */
#include "pixel_grid.h"
#include "platform/read_file.h"

#include "platform/decimal.h"
#include "platform/words.h"

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

namespace kelpo::art {

namespace {

// getline splits at the newline alone, so in a file with CRLF line ends the carriage return would
// count as one more pixel in each row.
std::string without_cr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool blank_or_comment(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos || line[start] == '#';
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::istringstream in(read_file_text(path, image_limit));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(without_cr(line));
  return lines;
}

using Legend = std::array<int, 256>;

void read_legend_line(const std::string& where, const std::string& rest, Legend& legend) {
  const std::vector<std::string_view> fields = split_words(rest);
  const std::string_view symbol = fields.empty() ? std::string_view() : fields[0];
  // A missing or unreadable index becomes -1, so the range test below refuses it along with
  // numbers such as 256.
  const int index = fields.size() < 2 ? -1 : parse_whole<int>(fields[1]).value_or(-1);
  if (symbol.size() != 1 || index < 0 || index > 255)
    throw ArtError(where + ": expected \"colour C INDEX\" with one character C and an index 0 to 255");
  // The cast keeps bytes above 127 from becoming negative subscripts where char is signed. A
  // second line for the same character replaces the first.
  legend[static_cast<unsigned char>(symbol[0])] = index;
}

// Fills the caller's own legend, so colour lines after the colours line override the shared ones,
// and those before it are overridden.
void read_legend_file(const std::filesystem::path& path, Legend& legend) {
  const std::vector<std::string> lines = read_lines(path);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (blank_or_comment(lines[n])) continue;
    const std::string where = path.string() + ":" + std::to_string(n + 1);
    const std::vector<std::string_view> fields = split_words(lines[n]);
    if (fields.empty() || fields[0] != "colour") throw ArtError(where + ": only \"colour\" lines belong in a colours file");
    read_legend_line(where, lines[n].substr(lines[n].find("colour") + 6), legend);
  }
}

}  // namespace

IndexedImage read_pixel_grid(const std::filesystem::path& path, const SpriteLookup& lookup) {
  const std::vector<std::string> lines = read_lines(path);
  Legend legend;
  // -1 marks a character without a colour, as 0 is a valid index.
  legend.fill(-1);
  std::size_t n = 0;
  for (; n < lines.size(); ++n) {
    if (blank_or_comment(lines[n])) continue;
    const std::string where = path.string() + ":" + std::to_string(n + 1);
    const std::vector<std::string_view> fields = split_words(lines[n]);
    const std::string_view word = fields[0];  // the line is not blank
    const std::string rest(lines[n].substr(lines[n].find(word) + word.size()));
    // Leaves n on the grid line; running off the end instead makes n equal lines.size(), which is
    // how a missing grid is noticed below.
    if (word == "grid") break;
    if (word == "colour") {
      read_legend_line(where, rest, legend);
    } else if (word == "colours") {
      // The name is taken relative to the sprite source's folder, not the working directory.
      read_legend_file(path.parent_path() / std::string(fields.size() < 2 ? "" : fields[1]), legend);
    } else if (word == "mirror") {
      const std::string name(fields.size() < 2 ? "" : fields[1]);
      if (name.empty()) throw ArtError(where + ": \"mirror\" needs the name of the sprite it mirrors");
      return mirrored(lookup(name));
    } else {
      throw ArtError(where + ": unknown line \"" + std::string(word) + "\" (colour, colours, mirror or grid expected)");
    }
  }
  if (n == lines.size()) throw ArtError(path.string() + ": no \"grid\" line");
  std::vector<std::string> rows;
  std::size_t first_row = n + 1;
  for (std::size_t k = first_row; k < lines.size(); ++k) {
    // Only a truly empty line ends the grid: a line of spaces is still a row, and a leading # is a
    // pixel. Text after the gap is refused, so that a stray empty line cannot silently cut the
    // sprite short.
    if (lines[k].empty()) {
      for (std::size_t rest = k; rest < lines.size(); ++rest)
        if (!blank_or_comment(lines[rest]))
          throw ArtError(path.string() + ":" + std::to_string(rest + 1) + ": the grid ended at the empty line " +
                         std::to_string(k + 1));
      break;
    }
    rows.push_back(lines[k]);
  }
  if (rows.empty()) throw ArtError(path.string() + ": the grid is empty");
  const int width = static_cast<int>(rows.front().size());
  IndexedImage image(width, static_cast<int>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const std::string where = path.string() + ":" + std::to_string(first_row + y + 1);
    if (static_cast<int>(rows[y].size()) != width)
      throw ArtError(where + ": row is " + std::to_string(rows[y].size()) + " pixels wide, the first row " +
                     std::to_string(width));
    for (int x = 0; x < width; ++x) {
      const int index = legend[static_cast<unsigned char>(rows[y][static_cast<std::size_t>(x)])];
      if (index < 0)
        throw ArtError(where + ": column " + std::to_string(x + 1) + ": character '" +
                       rows[y][static_cast<std::size_t>(x)] + "' has no colour");
      image.set(x, static_cast<int>(y), static_cast<std::uint8_t>(index));
    }
  }
  return image;
}

}  // namespace kelpo::art
