// Escaping and cutting outside text for messages.
#include "platform/safe_text.h"

#include <algorithm>
#include <cstdio>

namespace kelpo {

namespace {

// The length of the UTF-8 sequence at text[at] that is a printable
// character, or 0 when the byte must be escaped.
std::size_t printable_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x20 || lead == 0x7F) return 0;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned long code = 0;
  // C0 and C1 could only begin overlong two-byte forms, and F5 upwards would pass 10FFFF, so none
  // of them is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text fails here, before any byte past it is read.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 29h = E9h.
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool c1 = code >= 0x80 && code <= 0x9F;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || c1 || surrogate || code > 0x10FFFF) return 0;
  return length;
}

// Works through the text one character at a time. A refused byte is escaped alone and the scan
// resumes at the next one, so a broken sequence cannot swallow good text after it. An escape
// counts as one character though it prints four.
std::string escaped(std::string_view text, std::size_t max_characters) {
  std::string out;
  out.reserve(text.size());
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Tested only while text remains, so a text of exactly max_characters gets no "…".
    if (characters == max_characters) return out + "…";
    ++characters;
    if (const std::size_t length = printable_sequence(text, at); length > 0) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    // Four characters, such as \x1b, and the closing null.
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(text[at]));
    out += code;
    ++at;
  }
  return out;
}

}  // namespace

std::string printable(std::string_view text) { return escaped(text, std::string_view::npos); }

std::string shortened(std::string_view text) { return escaped(text, max_quoted_characters); }

std::string in_quotes(std::string_view text) { return "'" + shortened(text) + "'"; }

// Names that shortening leaves alone need no replacing. The others go longest first, so that a
// name contained in a longer one does not break up the longer before it is found.
std::string message_line(std::string_view message, const std::vector<std::string>& names) {
  std::vector<const std::string*> longest_first;
  for (const std::string& name : names) {
    if (!name.empty() && shortened(name) != name) longest_first.push_back(&name);
  }
  std::sort(longest_first.begin(), longest_first.end(),
            [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
  std::string text(message);
  for (const std::string* name : longest_first) {
    const std::string shown = shortened(*name);
    // As given, or already escaped on its way into the message.
    for (const std::string& found : {*name, printable(*name)}) {
      // Stepping past the replacement keeps the search from matching inside what it has just put
      // in.
      for (std::size_t at = 0; (at = text.find(found, at)) != std::string::npos; at += shown.size()) {
        text.replace(at, found.size(), shown);
      }
    }
  }
  // What was escaped stays as it is: a backslash is printable.
  return printable(text);
}

}  // namespace kelpo
