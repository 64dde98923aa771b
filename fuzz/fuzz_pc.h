// What every fuzz target shares: a headless PC whose files are held in
// memory only, so the readers run exactly as in the game, off the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "backends/headless/backend_headless.h"
#include "platform/platform.h"

namespace kelpo::fuzz {

struct FuzzPc {
  FuzzPc() : backend(HeadlessOptions{}), pc(backend) {
    pc.files.memory_only = true;
    set_screen_mode(pc, ScreenMode::Graphics320x200);
  }
  HeadlessBackend backend;
  Platform pc;
};

// One PC for the whole fuzzing run (building one is most of an input's
// cost): each input starts with no file open and none held.
inline Platform& fresh_pc() {
  static FuzzPc* const shared = new FuzzPc;
  shared->pc.files.open.clear();
  shared->pc.files.in_memory.clear();
  return shared->pc;
}

inline std::vector<std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t size) {
  return std::vector<std::uint8_t>(data, data + size);
}

// A 20 x 20 image of one colour in a role's room.
inline Image square(int upper_index, std::uint8_t colour, const char* role) {
  Image image{upper_index, role};
  image.storage[0] = 20 * 8;
  image.storage[2] = 20;
  for (std::size_t i = 4; i < 4 + 400 && i < image.storage.size(); ++i) image.storage[i] = colour;
  return image;
}

// The parts of one input split at a separator the fuzzer learns from its seeds.
inline std::vector<std::vector<std::uint8_t>> split(const std::uint8_t* data, std::size_t size,
                                                    const std::string& separator) {
  std::vector<std::vector<std::uint8_t>> parts;
  const std::uint8_t* end = data + size;
  for (;;) {
    const void* hit = memmem(data, static_cast<std::size_t>(end - data), separator.data(), separator.size());
    const std::uint8_t* stop = hit != nullptr ? static_cast<const std::uint8_t*>(hit) : end;
    parts.emplace_back(data, stop);
    if (hit == nullptr) return parts;
    data = stop + separator.size();
  }
}

}  // namespace kelpo::fuzz
