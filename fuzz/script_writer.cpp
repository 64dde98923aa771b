// The script writer against its reader: every script the reader takes,
// written line by line, reads back as the same events, and writes again as
// the same text.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_script.h"
#include "script/script.h"

using namespace kelpo;

namespace {

bool same(const ScriptEvent& a, const ScriptEvent& b) {
  return a.at_read == b.at_read && (a.at_read ? a.read == b.read : a.tick == b.tick) && a.kind == b.kind &&
         a.file == b.file &&
         (a.kind == ScriptEvent::Kind::Shot || a.kind == ScriptEvent::Kind::Quit ||
          (a.key.ascii == b.key.ascii && a.key.scan == b.key.scan));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = fuzz::script_of(data, size);
  if (!read) return 0;
  const std::vector<ScriptEvent>& script = *read;
  std::string written;
  for (const ScriptEvent& event : script) written += script_line(event, "a comment");
  const std::vector<ScriptEvent> again = parse_script(std::string_view(written), "written");
  if (again.size() != script.size()) std::abort();
  std::string rewritten;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (!same(script[i], again[i])) std::abort();
    rewritten += script_line(again[i], "a comment");
  }
  if (rewritten != written) std::abort();
  return 0;
}
