// Pictures written as PNG files: the platform's bytes, the host's whole-file write.
#include "host/atomic_file.h"
#include "platform/platform.h"
#include "platform/png.h"

namespace kelpo {

void write_png(const std::filesystem::path& path, const RgbPicture& picture) {
  write_file_whole(path, encode_png(picture));
}

}  // namespace kelpo
