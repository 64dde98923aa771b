#include "host/digest.h"

#include "platform/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kelpo {

std::string Fnv::hex() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, lowest four bits first: 0x2f gives fourteen zeros, then "2f".
  for (std::size_t i = 0; i < 16; ++i) text[15 - i] = digits[(value >> (4 * i)) & 15];
  return text;
}

std::string bytes_digest(std::string_view bytes) {
  Fnv fnv;
  fnv.add(bytes);
  return fnv.hex();
}

bool add_file_bytes(Fnv& fnv, int fd) {
  // A piece at a time: a file of any size costs the same memory.
  std::vector<char> piece(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    fnv.add(std::string_view(piece.data(), static_cast<std::size_t>(got)));
  }
}

std::optional<std::string> file_digest(const std::filesystem::path& file) {
  std::uint64_t size = 0;
  int error = 0;
  unsigned mode = 0;
  // Never a FIFO's wait: only a regular file has bytes to digest.
  const Descriptor fd = try_open_for_reading(file, size, error, mode);
  if (!fd) return std::nullopt;
  Fnv fnv;
  if (!add_file_bytes(fnv, fd.get())) return std::nullopt;
  return fnv.hex();
}

}  // namespace kelpo
