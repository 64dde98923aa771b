// The progress file's reader on any text: a stage from 1 on, or damaged.
#include <cstdlib>
#include <string_view>

#include "host/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> furthest = kelpo::parse_progress(text);
  if (furthest && (*furthest < 1 || *furthest > 32767)) std::abort();
  // A stage written is the stage read, whatever the stage file's name.
  if (furthest && kelpo::parse_progress(kelpo::progress_text(*furthest, text)) != furthest) std::abort();
  return 0;
}
