/*
 * Each line crosses to JavaScript as a pointer and a byte length, so a piece of a longer text
 * needs no copy and no closing NUL.
 */
#include "backends/web/console.h"

#include <emscripten.h>

namespace kelpo {

namespace {

// out and err are the runtime's print and printErr.
EM_JS(void, console_line, (const char* text, int length, int error), {
  (error ? err : out)(UTF8ToString(text, length));
});

void write_line(std::string_view line, bool error) {
  console_line(line.data(), static_cast<int>(line.size()), error ? 1 : 0);
}

}  // namespace

void console_log(std::string_view line) { write_line(line, false); }
void console_error(std::string_view line) { write_line(line, true); }

bool ConsoleSink::write(std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    console_log(lines.substr(0, end));
    // A last piece without a newline is still logged, while "a\nb\n" gives two lines and no empty
    // third.
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace kelpo
