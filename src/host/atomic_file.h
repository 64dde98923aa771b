// Writing a file whole or not at all: every output of the game and the tools
// goes through here, so that a full disk, a kill or a power cut never leaves
// a player's or a maker's file cut short.
#pragma once

#include <filesystem>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace kelpo {

// Makes bytes the whole content of path: written to a temporary file in the
// same folder, flushed and synced, then renamed over path. On any failure
// the temporary file is gone, path is as it was, and OutputError says
// "cannot write PATH: REASON". A target that is not a regular file and so
// cannot be renamed over (/dev/full, a FIFO, /dev/stdout) is written
// directly, its failure still reported. A symbolic link is followed: the
// file it leads to is replaced, the link stays.
void write_file_whole(const std::filesystem::path& path, std::string_view bytes);

// The message of a failed write: "cannot write PATH: REASON".
std::string write_failure(const std::filesystem::path& path, int error);

// A file written a whole line at a time as a run goes on (a recording, a
// trace), used as the buffer of a std::ostream: each line goes to the system
// on flush, and a line the disk cannot take is cut off again, so the file
// always ends at a whole line. After a failure every write is refused.
class LineFile : public std::streambuf {
 public:
  LineFile() = default;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile() override;

  // Creates or empties path; throws OutputError "cannot write PATH: REASON".
  void open(const std::filesystem::path& path);
  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  // The system's reason for the failure (empty while all is well).
  const std::string& failure() const { return failure_; }
  // Where the program goes on after a failure (the window): the stream is
  // told nothing went wrong, on_failure hears of it once, later lines are dropped.
  std::function<void(const LineFile&)> on_failure;
  void close();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool write_whole_lines();

  int fd_ = -1;
  bool regular_ = false;
  long long length_ = 0;  // bytes of whole lines on disk
  std::string pending_;   // written but not yet flushed
  std::filesystem::path path_;
  std::string failure_;
};

struct RgbPicture;
// The picture as a PNG file (encode_png), written whole or not at all (host/png_file.cpp).
void write_png(const std::filesystem::path& path, const RgbPicture& picture);

}  // namespace kelpo
