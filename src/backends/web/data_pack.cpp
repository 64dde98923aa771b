#include "backends/web/data_pack.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace kelpo {

namespace {

constexpr std::string_view pack_header = "kelpo-pack 1\n";

[[noreturn]] void bad_pack(const std::string& why) { throw GameError(ErrorCode::DeviceIoError, "kelpo.data", why); }

// The file table's key for a plain DOS name (parts joined by single
// backslashes, none at either end): the name in lower case. Any other name
// is left to add_memory_file, which makes the same key the long way.
bool plain_key(std::string_view name, std::string& key) {
  if (name.empty() || name.front() == '\\' || name.back() == '\\') return false;
  key.assign(name);
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char ch = key[i];
    if (ch == '/' || (ch == '\\' && key[i + 1] == '\\')) return false;
    if (ch >= 'A' && ch <= 'Z') key[i] = static_cast<char>(ch - 'A' + 'a');
  }
  return true;
}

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
    if (space == 0 || space == std::string_view::npos || space + 1 == line.size()) bad_pack("has a bad line");
    std::size_t length = 0;
    for (const char digit : line.substr(0, space)) {
      if (digit < '0' || digit > '9' || length > size) bad_pack("has a bad line");
      length = length * 10 + static_cast<std::size_t>(digit - '0');
    }
    entries.push_back(Entry{line.substr(space + 1), length});
  }
  // Each file in a table of its own first: a damaged pack leaves files as it was.
  FileTable packed;
  std::string key;
  for (const Entry& entry : entries) {
    if (entry.size > size - at) bad_pack("is cut short in " + std::string(entry.name));
    const std::uint8_t* first = bytes + at;
    bool added = false;
    if (plain_key(entry.name, key)) {
      added = packed.in_memory
                  .emplace(key, std::make_shared<const std::vector<std::uint8_t>>(first, first + entry.size))
                  .second;
    } else {
      const std::size_t before = packed.in_memory.size();
      add_memory_file(packed, std::string(entry.name), std::vector<std::uint8_t>(first, first + entry.size));
      added = packed.in_memory.size() != before;
    }
    if (!added) bad_pack("names " + std::string(entry.name) + " twice");
    at += entry.size;
  }
  if (at != size) bad_pack("has bytes after its last file");
  if (files.in_memory.empty()) {
    files.in_memory.swap(packed.in_memory);
    return;
  }
  for (auto& [name, file] : packed.in_memory) files.in_memory[name] = std::move(file);
}

}  // namespace kelpo
