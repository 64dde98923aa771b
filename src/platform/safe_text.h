// Outside text (a script's words, a file name, an argument) on its way into
// a message: the terminal must show it, never obey it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

// How much of a quoted text a message shows before "…".
inline constexpr std::size_t max_quoted_characters = 200;

// text with every control byte (C0, DEL, the C1 controls, bytes that are not
// UTF-8) written as \xNN; a backslash stays as it is.
std::string printable(std::string_view text);

// printable(text), cut after max_quoted_characters characters with "…".
std::string shortened(std::string_view text);

// shortened(text) in single quotes, as messages quote what they were given.
std::string in_quotes(std::string_view text);

// A program's message line that may hold its arguments as they were given
// (file names, mostly): each one found whole in it is made shortened(name),
// and the rest printable, so that every name obeys the one rule.
std::string message_line(std::string_view message, const std::vector<std::string>& names);

}  // namespace kelpo
