// Read-only files by DOS path and file number, read as the BASIC of the day did.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/decimal.h"
#include "platform/platform.h"
#include "platform/read_file.h"

namespace kelpo {

// A backend's program may define its own (see backend.h).
__attribute__((weak)) void opening_file(Platform& /*pc*/) {}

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

constexpr std::size_t window_bytes = 64 * 1024;

OpenFile& open_file(Platform& pc, int number, const char* what) {
  auto it = pc.files.open.find(number);
  if (it == pc.files.open.end()) throw GameError(ErrorCode::BadFileNumber, std::string(what) + " #" + std::to_string(number));
  return it->second;
}

std::string memory_key(const std::vector<std::string>& parts, std::size_t count) {
  std::string key;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) key += '\\';
    for (const char ch : parts[i]) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return key;
}

// The tables' key for a DOS name, in one pass: memory_key of its parts
// (between \ or /, empty ones dropped); empty for a name with none.
std::string file_key(const std::string& name) {
  std::string key;
  key.reserve(name.size());
  bool separator = false;
  for (const char ch : name) {
    if (ch == '\\' || ch == '/') {
      separator = !key.empty();
      continue;
    }
    if (separator) key += '\\';
    separator = false;
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return key;
}

// The file held in memory under that name; with memory_only, the error the
// disk would give for a name that is not there.
FileBytes find_in_memory(const FileTable& files, const std::string& name) {
  if (files.in_memory.empty() && !files.memory_only) return nullptr;
  const std::string key = file_key(name);
  if (key.empty()) throw GameError(ErrorCode::BadFileName, name);
  if (const auto it = files.in_memory.find(key); it != files.in_memory.end()) return it->second;
  if (!files.memory_only) return nullptr;
  const auto parts = dos_components(name);
  if (parts.size() == 1) throw GameError(ErrorCode::FileNotFound, name);
  const std::string directory = memory_key(parts, parts.size() - 1) + '\\';
  for (const auto& [key, bytes] : files.in_memory) {
    if (key.compare(0, directory.size(), directory) == 0) throw GameError(ErrorCode::FileNotFound, name);
  }
  throw GameError(ErrorCode::PathNotFound, name);
}

namespace {

// Why a file that is there would not open, in the PC's words, with the
// system's own reason beside them when those words are not enough.
[[noreturn]] void refuse_open(int error, const std::string& shown) {
  if (error == EACCES || error == EPERM) throw GameError(ErrorCode::PermissionDenied, shown);
  if (error == 0 || error == ENOENT || error == ENOTDIR) throw GameError(ErrorCode::FileNotFound, shown);
  throw GameError(ErrorCode::DeviceIoError, shown, std::generic_category().message(error));
}

// The path opened for reading when it is a regular file, with its size;
// nothing when it is not one or will not open (errno says why: 0 for one
// that is not a file). Never blocks: the one reader's open.
Descriptor open_regular(const char* path, std::uint64_t& size) {
  int error = 0;
  unsigned mode = 0;
  Descriptor fd = try_open_for_reading(path, size, error, mode);
  errno = error;
  return fd;
}

// Opens a path already found to be a regular file; the PC's error when it
// will not open or is no longer one.
Descriptor open_found(const std::filesystem::path& path, const std::string& shown, std::uint64_t& size) {
  Descriptor fd = open_regular(path.c_str(), size);
  if (!fd) refuse_open(errno, shown);
  return fd;
}

// Up to count bytes from offset first; fewer only at the end of the file.
std::size_t read_at(int fd, std::uint64_t first, std::uint8_t* out, std::size_t count, const std::string& shown) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out + got, count - got, static_cast<off_t>(first + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw GameError(ErrorCode::DeviceIoError, shown);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// A file no larger than a read window is read whole and closed at once;
// reading it then costs no further system call.
void take_disk_file(OpenFile& file, Descriptor fd, std::uint64_t size) {
  if (size > window_bytes) {
    file.disk = std::move(fd);
    file.size = size;
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  bytes.resize(read_at(fd.get(), 0, bytes.data(), bytes.size(), shown_name(file)));
  file.size = bytes.size();
  file.memory = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// The data folder's file of that DOS name. Most names are spelt as on the
// disk: that path is tried first, and only when it is not a regular file are
// the folders searched name by name, case aside.
Descriptor open_data_file(const Platform& pc, const std::vector<std::string>& parts, const std::string& name,
                          std::uint64_t& size) {
  // A plain join, as the path's own operator/ would make it for these
  // relative parts, without splitting the root into components on every open.
  std::string exact = pc.files.root.native();
  for (const auto& part : parts) {
    if (!exact.empty() && exact.back() != '/') exact += '/';
    exact += part;
  }
  if (Descriptor fd = open_regular(exact.c_str(), size)) return fd;
  return open_found(resolve_dos_path(pc, name), name, size);
}

}  // namespace

void open_file_as(Platform& pc, const std::string& name, int number, bool binary) {
  if (number < 1 || number > 255) throw GameError(ErrorCode::BadFileNumber, name);
  if (pc.files.open.count(number) != 0) throw GameError(ErrorCode::FileAlreadyOpen, name);
  opening_file(pc);
  OpenFile file;
  file.name = name;
  file.binary = binary;
  const auto parts = dos_components(name);
  if (parts.empty()) throw GameError(ErrorCode::BadFileName, name);
  const auto host = pc.files.host_files.empty() ? pc.files.host_files.end()
                                                : pc.files.host_files.find(memory_key(parts, parts.size()));
  std::uint64_t size = 0;
  if (host != pc.files.host_files.end()) {
    file.host_name = host->second.string();
    Descriptor fd = open_regular(host->second.c_str(), size);
    if (!fd) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(host->second, ec)) throw GameError(ErrorCode::FileNotFound, file.host_name);
      fd = open_found(host->second, file.host_name, size);
    }
    take_disk_file(file, std::move(fd), size);
  } else if ((file.memory = find_in_memory(pc.files, name))) {
    file.size = file.memory->size();
  } else {
    Descriptor fd = open_data_file(pc, parts, name, size);
    take_disk_file(file, std::move(fd), size);
  }
  pc.files.open.emplace(number, std::move(file));
}

void read_disk(const OpenFile& file, std::uint64_t first, std::size_t count, std::uint8_t* out, std::size_t& got) {
  got = read_at(file.disk.get(), first, out, count, shown_name(file));
}

// The bytes from the read position on that are at hand without reading
// further: none at the end of the file. A text ends at its first 1Ah.
std::pair<const std::uint8_t*, std::size_t> at_hand(const OpenFile& file) {
  if (file.position >= file.size) return {nullptr, 0};
  const std::uint8_t* bytes = nullptr;
  std::size_t count = 0;
  if (file.memory) {
    bytes = file.memory->data() + file.position;
    count = static_cast<std::size_t>(file.size - file.position);
  } else {
    if (file.position < file.window_start || file.position >= file.window_start + file.window.size()) {
      file.window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(window_bytes, file.size - file.position)));
      std::size_t got = 0;
      read_disk(file, file.position, file.window.size(), file.window.data(), got);
      file.window.resize(got);
      file.window_start = file.position;
      if (got == 0) {
        file.size = file.position;  // the file was cut short while open
        return {nullptr, 0};
      }
    }
    const auto offset = static_cast<std::size_t>(file.position - file.window_start);
    bytes = file.window.data() + offset;
    count = file.window.size() - offset;
  }
  if (!file.binary && file.text_checked < file.position + count) {
    const auto from = static_cast<std::size_t>(std::max(file.text_checked, file.position) - file.position);
    if (const void* eof = std::memchr(bytes + from, end_of_text, count - from)) {
      count = static_cast<std::size_t>(static_cast<const std::uint8_t*>(eof) - bytes);
      file.size = file.position + count;
    }
    file.text_checked = file.position + count;
    if (count == 0) return {nullptr, 0};
  }
  return {bytes, count};
}

std::optional<std::uint8_t> peek(const OpenFile& file) {
  const auto [bytes, count] = at_hand(file);
  if (count == 0) return std::nullopt;
  return *bytes;
}

bool at_end(const OpenFile& file) { return !peek(file); }

void need_input(const OpenFile& file) {
  if (at_end(file)) throw GameError(ErrorCode::InputPastEndOfFile, shown_name(file));
}

// Appends bytes to text, dropping NULs (runs of them, as in a sparse file, in bulk).
void append_text(std::string& text, const std::uint8_t* bytes, std::size_t count, const OpenFile& file) {
  static constexpr std::uint8_t zeros[64] = {};
  const std::uint8_t* end = bytes + count;
  while (bytes < end) {
    while (end - bytes >= 64 && std::memcmp(bytes, zeros, 64) == 0) bytes += 64;
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(end - bytes));
    const std::uint8_t* stop = nul != nullptr ? static_cast<const std::uint8_t*>(nul) : end;
    if (text.size() + static_cast<std::size_t>(stop - bytes) > longest_text) {
      throw GameError(ErrorCode::StringTooLong, shown_name(file),
                      "a line or field of more than " + std::to_string(longest_text) + " characters");
    }
    text.append(bytes, stop);
    bytes = stop;
    while (bytes < end && *bytes == 0) ++bytes;
  }
}

// Reads up to (not including) the first of the stop bytes, or to the end,
// adding what it passes to text when text is given.
template <std::size_t n>
void scan_until(OpenFile& file, const std::array<std::uint8_t, n>& stops, std::string* text) {
  for (;;) {
    const auto [bytes, count] = at_hand(file);
    if (count == 0) return;
    std::size_t length = count;
    for (const std::uint8_t stop : stops) {
      if (const void* hit = std::memchr(bytes, stop, length)) {
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
      }
    }
    if (text != nullptr) append_text(*text, bytes, length, file);
    file.position += length;
    if (length < count) return;
  }
}

bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == '\t' || ch == lf; }

// After a CR, a LF belongs to the same line end.
void take_line_end(OpenFile& file) {
  ++file.position;
  if (peek(file) == lf) ++file.position;
}

void skip_blanks(OpenFile& file) {
  for (auto ch = peek(file); ch && is_blank(*ch); ch = peek(file)) ++file.position;
}

void trim_right(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

// The end of a field: a CR with its LF, or the one separator.
void take_separator(OpenFile& file) {
  const auto ch = peek(file);
  if (!ch) return;
  if (*ch == cr) {
    take_line_end(file);
  } else {
    ++file.position;
  }
}

}  // namespace

const std::string& shown_name(const OpenFile& file) { return file.host_name.empty() ? file.name : file.host_name; }

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

void add_host_file(FileTable& files, const std::string& dos_name, const std::filesystem::path& path) {
  const std::string key = file_key(dos_name);
  if (key.empty()) throw GameError(ErrorCode::BadFileName, dos_name);
  files.host_files[key] = path;
}

bool is_host_file_name(const FileTable& files, const std::string& name) {
  return std::any_of(files.host_files.begin(), files.host_files.end(),
                     [&name](const auto& entry) { return entry.second.string() == name; });
}

void add_memory_file(FileTable& files, const std::string& dos_name, std::vector<std::uint8_t> bytes) {
  const std::string key = file_key(dos_name);
  if (key.empty()) throw GameError(ErrorCode::BadFileName, dos_name);
  files.in_memory[key] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

std::filesystem::path resolve_dos_path(const Platform& pc, const std::string& name) {
  return resolve_dos_path(pc.files.root, name);
}

std::filesystem::path resolve_dos_path(const std::filesystem::path& root, const std::string& name) {
  const auto parts = dos_components(name);
  if (parts.empty()) throw GameError(ErrorCode::BadFileName, name);
  std::filesystem::path here = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto dir = find_entry(here, parts[i], true);
    if (!dir) throw GameError(ErrorCode::PathNotFound, name);
    here = *dir;
  }
  const auto file = find_entry(here, parts.back(), false);
  if (!file) throw GameError(ErrorCode::FileNotFound, name);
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
  scan_until(file, std::array{cr}, &line);
  if (peek(file) == cr) take_line_end(file);
  ++file.lines_read;
  if (pc.files.on_line_read) pc.files.on_line_read(number, static_cast<std::size_t>(start), line);
  return line;
}

std::string read_field(Platform& pc, int number) {
  OpenFile& file = open_file(pc, number, "read_field");
  need_input(file);
  skip_blanks(file);
  std::string field;
  if (peek(file) == '"') {
    ++file.position;
    scan_until(file, std::array<std::uint8_t, 1>{'"'}, &field);
    if (!at_end(file)) ++file.position;  // the closing quote
    // Whatever follows up to the separator is not part of a quoted field.
    scan_until(file, std::array<std::uint8_t, 2>{',', cr}, nullptr);
  } else {
    scan_until(file, std::array<std::uint8_t, 2>{',', cr}, &field);
    trim_right(field);
  }
  take_separator(file);
  return field;
}

std::int16_t read_integer_field(Platform& pc, int number) {
  OpenFile& file = open_file(pc, number, "read_integer_field");
  need_input(file);
  for (auto ch = peek(file); ch && (is_blank(*ch) || *ch == cr); ch = peek(file)) ++file.position;
  std::string text;
  scan_until(file, std::array<std::uint8_t, 5>{',', cr, ' ', '\t', lf}, &text);
  take_separator(file);
  const double value = std::nearbyint(basic_val(text));
  if (!fits_16_bits(value)) throw GameError(ErrorCode::Overflow, shown_name(file), "the number " + text);
  return static_cast<std::int16_t>(value);
}

bool end_of_file(const Platform& pc, int number) {
  const auto it = pc.files.open.find(number);
  if (it == pc.files.open.end()) throw GameError(ErrorCode::BadFileNumber, "#" + std::to_string(number));
  return at_end(it->second);
}

namespace {

std::size_t copy_bytes(const OpenFile& file, std::int64_t position, std::size_t count, std::uint8_t* out) {
  if (position < 1) throw GameError(ErrorCode::BadRecordNumber, shown_name(file));
  const auto first = static_cast<std::uint64_t>(position - 1);
  if (first >= file.size) return 0;
  const auto there = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.size - first));
  if (file.memory) {
    std::copy_n(file.memory->begin() + static_cast<std::ptrdiff_t>(first), there, out);
    return there;
  }
  std::size_t got = 0;
  read_disk(file, first, there, out, got);
  return got;
}

}  // namespace

std::size_t read_bytes_at(Platform& pc, int number, std::int64_t position, std::size_t count,
                          std::vector<std::uint8_t>& out) {
  const OpenFile& file = open_file(pc, number, "read_bytes_at");
  out.assign(count, 0);
  return copy_bytes(file, position, count, out.data());
}

std::size_t read_bytes_into(Platform& pc, int number, std::int64_t position, std::size_t count, std::uint8_t* out) {
  return copy_bytes(open_file(pc, number, "read_bytes_into"), position, count, out);
}

const std::uint8_t* bytes_in_memory(Platform& pc, int number, std::int64_t position, std::size_t count) {
  const OpenFile& file = open_file(pc, number, "bytes_in_memory");
  if (!file.memory || position < 1) return nullptr;
  const auto first = static_cast<std::uint64_t>(position - 1);
  if (first > file.size || count > file.size - first) return nullptr;
  return file.memory->data() + first;
}

void close_file(Platform& pc, int number) { pc.files.open.erase(number); }

void close_all_files(Platform& pc) { pc.files.open.clear(); }

namespace {

bool is_digit(std::string_view text, std::size_t i) {
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// A whole number of at most 15 digits from i on, with nothing after it that
// would make it more (a point, an exponent with digits): exact as a double,
// so it needs no strtod. The data files' numbers are nearly all such.
std::optional<double> whole_number(std::string_view text, std::size_t i) {
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t first = i;
  double value = 0.0;
  for (; is_digit(text, i); ++i) value = value * 10.0 + (text[i] - '0');
  if (i == first || i - first > 15 || (i < text.size() && text[i] == '.')) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    const std::size_t j = i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') ? i + 2 : i + 1;
    if (is_digit(text, j)) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

double basic_val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (const auto whole = whole_number(text, i)) return *whole;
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
  const double value = parse_decimal(number).value_or(0.0);
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace kelpo
