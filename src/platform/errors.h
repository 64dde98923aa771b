// The run-time errors that stop the program, and the normal end of a run.
#pragma once

#include <stdexcept>
#include <string>

namespace kelpo {

// A failure that stops the program: the message is the one the PC printed
// ("File not found"), file the data file concerned (may be empty).
struct GameError : std::runtime_error {
  GameError(std::string message_text, std::string file_name)
      : std::runtime_error(message_text + (file_name.empty() ? "" : ": " + file_name)),
        message(std::move(message_text)),
        file(std::move(file_name)) {}
  std::string message;
  std::string file;
  // While a stage file is open: the stage in hand (from 1) and the number of
  // the stage file's line last read; 0 when there is none.
  int stage = 0;
  std::size_t stage_line = 0;
};

// Thrown to leave the program from wherever it is: the menu's quit entry,
// the window being closed, the end of a headless run.
struct ProgramEnd {
  int status = 0;
};

}  // namespace kelpo
