#include "host/digest.h"

#include <cstdio>
#include <fstream>
#include <iterator>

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
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes_digest(bytes);
}

}  // namespace kelpo
