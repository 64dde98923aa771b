// Read-only files by DOS path and file number, read as the BASIC of the day did.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/platform.h"

namespace kelpo {

namespace {

constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t lf = 0x0A;
constexpr std::uint8_t end_of_text = 0x1A;  // Ctrl-Z ends a DOS text file

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The entry of dir whose name matches, exactly first, then in any case.
std::optional<std::filesystem::path> find_entry(const std::filesystem::path& dir, const std::string& name,
                                                bool want_directory) {
  std::error_code ec;
  const auto exact = dir / name;
  if (want_directory ? std::filesystem::is_directory(exact, ec) : std::filesystem::is_regular_file(exact, ec)) {
    return exact;
  }
  std::vector<std::filesystem::path> matches;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const bool kind_ok = want_directory ? it->is_directory(ec) : it->is_regular_file(ec);
    if (kind_ok && same_name(it->path().filename().string(), name)) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());  // the same choice on every run
  return matches.front();
}

std::vector<std::string> dos_components(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char ch : name) {
    if (ch == '\\' || ch == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += ch;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

OpenFile& open_file(Platform& pc, int number, const char* what) {
  auto it = pc.files.open.find(number);
  if (it == pc.files.open.end()) throw GameError("Bad file number", std::string(what) + " #" + std::to_string(number));
  return it->second;
}

const OpenFile& open_file(const Platform& pc, int number) {
  auto it = pc.files.open.find(number);
  if (it == pc.files.open.end()) throw GameError("Bad file number", "#" + std::to_string(number));
  return it->second;
}

void open_file_as(Platform& pc, const std::string& name, int number, bool binary) {
  if (number < 1 || number > 255) throw GameError("Bad file number", name);
  if (pc.files.open.count(number) != 0) throw GameError("File already open", name);
  const std::filesystem::path path = resolve_dos_path(pc, name);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GameError("File not found", name);
  OpenFile file;
  file.name = name;
  file.binary = binary;
  file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!binary) {
    const auto eof = std::find(file.data.begin(), file.data.end(), end_of_text);
    file.data.erase(eof, file.data.end());
  }
  pc.files.open.emplace(number, std::move(file));
}

bool at_end(const OpenFile& file) { return file.position >= file.data.size(); }

void need_input(const OpenFile& file) {
  if (at_end(file)) throw GameError("Input past end of file", file.name);
}

bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == '\t' || ch == lf; }

// After a CR, a LF belongs to the same line end.
void take_line_end(OpenFile& file) {
  ++file.position;
  if (!at_end(file) && file.data[file.position] == lf) ++file.position;
}

void skip_blanks(OpenFile& file) {
  while (!at_end(file) && is_blank(file.data[file.position])) ++file.position;
}

void trim_right(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

}  // namespace

std::filesystem::path resolve_dos_path(const Platform& pc, const std::string& name) {
  return resolve_dos_path(pc.files.root, name);
}

std::filesystem::path resolve_dos_path(const std::filesystem::path& root, const std::string& name) {
  const auto parts = dos_components(name);
  if (parts.empty()) throw GameError("Bad file name", name);
  std::filesystem::path here = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto dir = find_entry(here, parts[i], true);
    if (!dir) throw GameError("Path not found", name);
    here = *dir;
  }
  const auto file = find_entry(here, parts.back(), false);
  if (!file) throw GameError("File not found", name);
  return *file;
}

void open_text_file(Platform& pc, const std::string& name, int number) { open_file_as(pc, name, number, false); }

void open_binary_file(Platform& pc, const std::string& name, int number) { open_file_as(pc, name, number, true); }

int lowest_free_file_number(const Platform& pc) {
  int number = 1;
  while (pc.files.open.count(number) != 0) ++number;
  return number;
}

std::string read_line(Platform& pc, int number) {
  OpenFile& file = open_file(pc, number, "read_line");
  need_input(file);
  const std::size_t start = file.position;
  std::string line;
  while (!at_end(file)) {
    const std::uint8_t ch = file.data[file.position];
    if (ch == cr) {
      take_line_end(file);
      break;
    }
    ++file.position;
    if (ch != 0) line += static_cast<char>(ch);
  }
  ++file.lines_read;
  if (pc.files.on_line_read) pc.files.on_line_read(number, start, line);
  return line;
}

std::string read_field(Platform& pc, int number) {
  OpenFile& file = open_file(pc, number, "read_field");
  need_input(file);
  skip_blanks(file);
  std::string field;
  if (!at_end(file) && file.data[file.position] == '"') {
    ++file.position;
    while (!at_end(file) && file.data[file.position] != '"') {
      if (file.data[file.position] != 0) field += static_cast<char>(file.data[file.position]);
      ++file.position;
    }
    if (!at_end(file)) ++file.position;  // the closing quote
    // Whatever follows up to the separator is not part of a quoted field.
    while (!at_end(file) && file.data[file.position] != ',' && file.data[file.position] != cr) ++file.position;
  } else {
    while (!at_end(file) && file.data[file.position] != ',' && file.data[file.position] != cr) {
      if (file.data[file.position] != 0) field += static_cast<char>(file.data[file.position]);
      ++file.position;
    }
    trim_right(field);
  }
  if (!at_end(file)) {
    if (file.data[file.position] == cr) {
      take_line_end(file);
    } else {
      ++file.position;  // the comma
    }
  }
  return field;
}

std::int16_t read_integer_field(Platform& pc, int number) {
  OpenFile& file = open_file(pc, number, "read_integer_field");
  need_input(file);
  while (!at_end(file) && (is_blank(file.data[file.position]) || file.data[file.position] == cr)) ++file.position;
  std::string text;
  while (!at_end(file)) {
    const std::uint8_t ch = file.data[file.position];
    if (ch == ',' || ch == cr || is_blank(ch)) break;
    if (ch != 0) text += static_cast<char>(ch);
    ++file.position;
  }
  if (!at_end(file)) {
    if (file.data[file.position] == cr) {
      take_line_end(file);
    } else {
      ++file.position;
    }
  }
  const double value = std::nearbyint(basic_val(text));
  if (value < -32768.0 || value > 32767.0) throw GameError("Overflow", file.name);
  return static_cast<std::int16_t>(value);
}

bool end_of_file(const Platform& pc, int number) { return at_end(open_file(pc, number)); }

std::size_t read_bytes_at(Platform& pc, int number, std::int64_t position, std::size_t count,
                          std::vector<std::uint8_t>& out) {
  const OpenFile& file = open_file(pc, number, "read_bytes_at");
  out.assign(count, 0);
  if (position < 1) throw GameError("Bad record number", file.name);
  const auto first = static_cast<std::size_t>(position - 1);
  if (first >= file.data.size()) return 0;
  const std::size_t there = std::min(count, file.data.size() - first);
  std::copy_n(file.data.begin() + static_cast<std::ptrdiff_t>(first), there, out.begin());
  return there;
}

void close_file(Platform& pc, int number) { pc.files.open.erase(number); }

void close_all_files(Platform& pc) { pc.files.open.clear(); }

double basic_val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number += text[i++];
      digits = true;
    }
  }
  if (!digits) return 0.0;
  // An exponent counts only when digits follow it (E or D, as BASIC wrote them).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const std::size_t digits_start = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) exponent += text[j++];
    if (j > digits_start) number += exponent;
  }
  const double value = std::strtod(number.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace kelpo
