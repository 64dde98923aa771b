// Lines cut into words and pieces in place, for the readers of the data's
// sources and the tools' arguments.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace kelpo {

// The words of text: the runs between blanks (space, tab, CR, LF, VT, FF).
inline std::vector<std::string_view> split_words(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  std::vector<std::string_view> words;
  for (std::size_t at = text.find_first_not_of(blanks); at != std::string_view::npos;
       at = text.find_first_not_of(blanks, at)) {
    const std::size_t end = std::min(text.find_first_of(blanks, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The pieces of text between separators, empty ones kept; a separator at the
// end ends the last piece without starting another (as getline reads lines).
inline std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(separator), text.size());
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return pieces;
}

}  // namespace kelpo
