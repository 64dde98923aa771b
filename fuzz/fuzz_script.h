// The script a fuzz input reads as, when the reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "script/script.h"

namespace kelpo::fuzz {

inline std::optional<std::vector<ScriptEvent>> script_of(const std::uint8_t* data, std::size_t size) {
  try {
    return parse_script(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const ScriptError&) {
    return std::nullopt;
  }
}

}  // namespace kelpo::fuzz
