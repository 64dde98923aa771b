#include "host/digest.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace kelpo {

std::string Fnv::hex() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string bytes_digest(std::string_view bytes) {
  Fnv fnv;
  fnv.add(bytes);
  return fnv.hex();
}

std::optional<std::string> file_digest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // A piece at a time: a file of any size costs the same memory.
  Fnv fnv;
  std::vector<char> piece(1 << 16);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    fnv.add(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return std::nullopt;
  return fnv.hex();
}

}  // namespace kelpo
