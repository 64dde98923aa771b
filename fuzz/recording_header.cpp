// A recording's header (its leading comments, as the script reader reads
// them) on any text, and the replay's warnings from what it says.
#include <cstdlib>
#include <string_view>

#include "host/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kelpo::RecordingOrigin origin = kelpo::recording_origin(text);
  if (origin.first_stage && (*origin.first_stage < 1 || *origin.first_stage > 32767)) std::abort();
  (void)kelpo::replay_warning(origin, "1.0", "0000000000000000", "ffffffffffffffff");
  // What a header says is what it reads back as.
  const kelpo::RecordingStart start{origin.first_stage.value_or(1), origin.stages_digest.value_or(""), origin.keys_kept};
  const kelpo::RecordingOrigin again =
      kelpo::recording_origin(kelpo::recording_header("1.0", "0000000000000000", start) + std::string(text));
  if (again.first_stage != start.first_stage || again.keys_kept != start.keys_kept) std::abort();
  return 0;
}
