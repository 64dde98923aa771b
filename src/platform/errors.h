// The run-time errors that stop the program, and the normal end of a run.
#pragma once

#include <stdexcept>
#include <string>

namespace kelpo {

// A failure that stops the program: the message is the one the PC printed
// ("File not found"), file the data file concerned (may be empty).
// detail says, for the reports on standard error and in the trace, what
// failed in that file (the image's role, its size, where it was drawn).
struct GameError : std::runtime_error {
  GameError(std::string message_text, std::string file_name, std::string detail_text = {})
      : std::runtime_error(message_text + (file_name.empty() ? "" : ": " + file_name) +
                           (detail_text.empty() ? "" : " (" + detail_text + ")")),
        message(std::move(message_text)),
        file(std::move(file_name)),
        detail(std::move(detail_text)) {}
  std::string message;
  std::string file;
  std::string detail;
  // While a stage file is open: the stage in hand (from 1, 0 while its
  // header is read) and the number of the stage file's line where it
  // failed: the line last read, or the one too long to be read; 0 when
  // no stage file is open.
  int stage = 0;
  std::size_t stage_line = 0;
};

// An output file (trace, recording, shot) that could not be written: the
// run ends with a one-line message and status 1.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown to leave the program from wherever it is: the menu's quit entry,
// the window being closed, the end of a headless run.
struct ProgramEnd {
  int status = 0;
};

}  // namespace kelpo
