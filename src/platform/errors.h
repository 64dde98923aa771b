// The run-time errors that stop the program, and the normal end of a run.
#pragma once

#include <stdexcept>
#include <string>

namespace kelpo {

// The run-time errors of the BASIC of the day that the program can stop with.
// Whoever needs to tell them apart matches these, never texts.
enum class ErrorCode {
  FileNotFound,
  PathNotFound,
  InputPastEndOfFile,
  StringTooLong,
  BadFileMode,
  BadFileName,
  BadFileNumber,
  BadRecordNumber,
  FileAlreadyOpen,
  DeviceIoError,
  PermissionDenied,
  IllegalFunctionCall,
  Overflow,
  Other,  // one of the program's own, which its message names
  ImageTooLarge,  // its message carries the sizes
};

// The message the PC printed for it ("File not found").
constexpr const char* error_message(ErrorCode code) {
  switch (code) {
    case ErrorCode::FileNotFound: return "File not found";
    case ErrorCode::PathNotFound: return "Path not found";
    case ErrorCode::InputPastEndOfFile: return "Input past end of file";
    case ErrorCode::StringTooLong: return "String too long";
    case ErrorCode::BadFileMode: return "Bad file mode";
    case ErrorCode::BadFileName: return "Bad file name";
    case ErrorCode::BadFileNumber: return "Bad file number";
    case ErrorCode::BadRecordNumber: return "Bad record number";
    case ErrorCode::FileAlreadyOpen: return "File already open";
    case ErrorCode::DeviceIoError: return "Device I/O error";
    case ErrorCode::PermissionDenied: return "Permission denied";
    case ErrorCode::IllegalFunctionCall: return "Illegal function call";
    case ErrorCode::Overflow: return "Overflow";
    case ErrorCode::ImageTooLarge: return "Image too large";
    case ErrorCode::Other: break;  // its message is always given
  }
  return "Internal error";
}

// A failure that stops the program: its code and the message the PC printed
// for it, file the data file concerned (may be empty).
// detail says, for the reports on standard error and in the trace, what
// failed in that file (the image's role, its size, where it was drawn).
struct GameError : std::runtime_error {
  GameError(ErrorCode error_code, std::string file_name, std::string detail_text = {})
      : GameError(error_code, error_message(error_code), std::move(file_name), std::move(detail_text)) {}
  // A message of that code with more in it than the code's own words.
  GameError(ErrorCode error_code, std::string message_text, std::string file_name, std::string detail_text)
      : std::runtime_error(message_text + (file_name.empty() ? "" : ": " + file_name) +
                           (detail_text.empty() ? "" : " (" + detail_text + ")")),
        code(error_code),
        message(std::move(message_text)),
        file(std::move(file_name)),
        detail(std::move(detail_text)) {}
  ErrorCode code;
  std::string message;
  std::string file;
  std::string detail;
  // Where in the program's data it failed, as the program tells it: a
  // phrase for people and the same as keys ("a=1 b=2") for the trace's
  // error line; empty when nothing is known.
  std::string context;
  std::string context_keys;
};

// An output file (trace, recording, shot) that could not be written: the
// run ends with a one-line message and status 1.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown to leave the program from wherever it is: the program's own quit,
// the window being closed, the end of a headless run.
struct ProgramEnd {
  int status = 0;
};

}  // namespace kelpo
