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

// What a replaced file keeps of the old one: its mode and owner, or nothing
// (a fresh file with the mode the umask allows, for one that was damaged).
enum class WriteMode { Kept, Fresh };

// Makes bytes the whole content of path: written to a temporary file in the
// same folder, flushed and synced, then renamed over path. On any failure
// the temporary file is gone, path is as it was, and OutputError says
// "cannot write PATH: REASON". A target that is not a regular file and so
// cannot be renamed over (/dev/full, a FIFO) is written directly, never
// waiting for a FIFO's reader, its failure still reported. A symbolic link
// is written through only when it is the player's own: the link (each link
// on the way) and the regular file it leads to owned by the running user;
// that file is replaced and the link stays. Any other link (another user's,
// one to nothing, one to a device) is refused and nothing is written.
void write_file_whole(const std::filesystem::path& path, std::string_view bytes, WriteMode mode = WriteMode::Kept);

// Temporary files are named ".NAME.HOST.PID.N.tmp". Those of NAME in folder
// left by a writer of this host that is no longer running (killed between
// writing and renaming) are removed; each write does it first.
void remove_dead_temporaries(const std::filesystem::path& folder, const std::string& name);

// Makes folder and those above it; OutputError "cannot make the folder
// FOLDER: REASON" with the system's reason when it cannot.
void make_folder(const std::filesystem::path& folder);

// An advisory lock (flock) on a folder, held while it lives: two programs
// that read a file of it, merge and write it back take turns.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  int fd_ = -1;
};

// The message of a failed write: "cannot write PATH: REASON".
std::string write_failure(const std::filesystem::path& path, int error);

// A file written a whole line at a time as a run goes on (a recording, a
// trace), used as the buffer of a std::ostream: each line goes to the system
// on flush, and a line the disk cannot take is cut off again, so the file
// always ends at a whole line. After a failure every write is refused.
// The lines go to a temporary file beside the target, renamed over it on
// close: a kill leaves the old file whole (and a temporary file that the
// next write of that name removes). With publish_each_line the rename comes
// with the first whole line flushed, and later lines are added in place.
// Links are followed only as write_file_whole follows them.
class LineFile : public std::streambuf {
 public:
  LineFile() = default;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile() override;

  // Starts path's new content; throws OutputError "cannot write PATH: REASON".
  void open(const std::filesystem::path& path);
  // For a run that may be killed (the window): each whole line is kept.
  bool publish_each_line = false;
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
  bool publish();  // the temporary file renamed over the target

  int fd_ = -1;
  bool regular_ = false;
  long long length_ = 0;  // bytes of whole lines on disk
  std::string pending_;   // written but not yet flushed
  std::filesystem::path path_;
  std::filesystem::path target_;     // path, or the file its link leads to
  std::filesystem::path temporary_;  // the new content until it is renamed
  std::string failure_;
};

struct RgbPicture;
// The picture as a PNG file (encode_png), written whole or not at all (host/png_file.cpp).
void write_png(const std::filesystem::path& path, const RgbPicture& picture);

}  // namespace kelpo
