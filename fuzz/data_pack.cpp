// The page's data pack on any bytes: a pack it takes holds each named file
// whole, and any other is refused with the game's own error.
#include "backends/web/data_pack.h"
#include "platform/errors.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelpo::FileTable files;
  try {
    kelpo::add_packed_files(files, data, size);
  } catch (const kelpo::GameError&) {
    return 0;
  }
  std::size_t held = 0;
  for (const auto& [name, bytes] : files.in_memory) {
    if (name.empty() || bytes == nullptr) std::abort();
    held += bytes->size();
  }
  if (held > size) std::abort();
  return 0;
}
