// The browser's console: the trace a line each on its log, the program's
// complaints on its errors. Straight to the page's print and printErr, with
// none of the C library's or the C++ library's streams on the way.
#pragma once

#include <string_view>

#include "platform/text_sink.h"

namespace kelpo {

// One line, without its '\n'.
void console_log(std::string_view line);
void console_error(std::string_view line);

// The trace's sink: each of its lines a log line.
class ConsoleSink final : public TextSink {
 public:
  bool write(std::string_view lines) override;
};

}  // namespace kelpo
