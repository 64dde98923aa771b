// Where the trace and the recording go. The platform hands over whole lines
// and never formats into a stream: the page has no use for the C++ library's
// streams and locales, which would be a third of its module.
#pragma once

#include <string_view>

namespace kelpo {

class TextSink {
 public:
  virtual ~TextSink() = default;
  // Whole lines, each ending in '\n', passed on at once; false when they
  // could not be written.
  virtual bool write(std::string_view lines) = 0;
};

}  // namespace kelpo
