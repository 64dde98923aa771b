// The trace and the recording into a stream, for the native program and the tests.
#pragma once

#include <ostream>
#include <string_view>

#include "platform/text_sink.h"

namespace kelpo {

// A sink over a stream (a file, standard output, a test's string), flushed
// at every write so that a line is out before the program goes on.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  bool write(std::string_view lines) override {
    out_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    return static_cast<bool>(out_.flush());
  }

 private:
  std::ostream& out_;
};

}  // namespace kelpo
