/*
 * Parses the list up to its empty line, then walks the bytes behind it with one running offset,
 * cutting off each file by its listed size. The names stay views into the pack until the files are
 * copied out.
 */
#include "backends/web/data_pack.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace kelpo {

namespace {

constexpr std::string_view pack_header = "kelpo-pack 1\n";

[[noreturn]] void bad_pack(const std::string& why) { throw GameError(ErrorCode::DeviceIoError, "kelpo.data", why); }

}  // namespace

void add_packed_files(FileTable& files, const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (text.substr(0, pack_header.size()) != pack_header) bad_pack("has no header");
  struct Entry {
    std::string_view name;
    std::size_t size;
  };
  std::vector<Entry> entries;
  std::size_t at = pack_header.size();
  for (;;) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) bad_pack("is cut short in its list of files");
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) break;
    const std::size_t space = line.find(' ');
    // The first space ends the size, so a name may hold spaces itself; neither part may be empty.
    if (space == 0 || space == std::string_view::npos || space + 1 == line.size()) bad_pack("has a bad line");
    std::size_t length = 0;
    for (const char digit : line.substr(0, space)) {
      // Tested before each digit, so a long number soon stops: in a pack of 100 bytes "99999"
      // fails at its fourth digit, with length at 999.
      if (digit < '0' || digit > '9' || length > size) bad_pack("has a bad line");
      length = length * 10 + static_cast<std::size_t>(digit - '0');
    }
    entries.push_back(Entry{line.substr(space + 1), length});
  }
  // Each file in a table of its own first: a damaged pack leaves files as it was.
  FileTable packed;
  for (const Entry& entry : entries) {
    // at never passes size, so this subtraction cannot wrap, as at + entry.size could.
    if (entry.size > size - at) bad_pack("is cut short in " + std::string(entry.name));
    const std::uint8_t* first = bytes + at;
    const std::size_t before = packed.in_memory.size();
    add_memory_file(packed, std::string(entry.name), std::vector<std::uint8_t>(first, first + entry.size));
    // A table that did not grow already held the name.
    if (packed.in_memory.size() == before) bad_pack("names " + std::string(entry.name) + " twice");
    at += entry.size;
  }
  if (at != size) bad_pack("has bytes after its last file");
  if (files.in_memory.empty()) {
    files.in_memory.swap(packed.in_memory);
    return;
  }
  // A file already held under the same name is replaced; the others stay.
  for (auto& [name, file] : packed.in_memory) files.in_memory[name] = std::move(file);
}

}  // namespace kelpo
