// The settings write-back on any text: after the window's fullscreen and
// size are put back, the file reads them, and every other line of the
// player's is there byte for byte, in its place; a rewritten line keeps
// its name, its sign and its comment.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings.h"

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  for (;;) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return lines;
    at = end + 1;
  }
}

void check(bool kept) {
  if (!kept) std::abort();
}

// The line before its value (up to the sign) and from its comment on.
bool same_frame(std::string_view before, std::string_view after) {
  const auto sign = before.find('=');
  if (sign == std::string_view::npos || after.substr(0, sign + 1) != before.substr(0, sign + 1)) return false;
  const auto hash = before.find('#');
  if (hash == std::string_view::npos) return true;
  const std::string_view comment = before.substr(hash);
  return after.size() >= comment.size() && after.substr(after.size() - comment.size()) == comment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string out =
      kelpo::with_setting(kelpo::with_setting(text, "fullscreen", "yes"), "window_size", "800x600");

  const kelpo::Settings read = kelpo::parse_settings(out).settings;
  check(read.fullscreen);
  check(read.window_size == (kelpo::WindowSize{800, 600}));

  const auto before = lines_of(text);
  const auto after = lines_of(out);
  check(after.size() >= before.size());
  int rewritten = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    // The last line may only have gained the end a new line needs.
    if (i + 1 == before.size() && before[i].empty()) continue;
    ++rewritten;
    check(same_frame(before[i], after[i]));
  }
  check(rewritten <= 2);
  // Anything more is the appended lines, and nothing else.
  for (std::size_t i = before.size(); i < after.size(); ++i) {
    check(after[i].empty() || after[i].rfind("fullscreen = ", 0) == 0 || after[i].rfind("window_size = ", 0) == 0);
  }
  return 0;
}
