// Read-only files by DOS path, under small file numbers from 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelpo {

using FileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The longest string BASIC could hold: a longer line or field is refused
// rather than held whole, however large the file.
inline constexpr std::size_t longest_text = 32767;

// A host file descriptor, closed when its holder goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// An open file: one no larger than a read window is read whole when it is
// opened; a larger one is read as its reader asks, a window at a time, so a
// huge file costs no more memory than a small one.
struct OpenFile {
  std::string name;  // the DOS name it was opened with
  std::string host_name;  // when a host file stands for that name: its path, which errors name
  bool binary = false;
  std::size_t lines_read = 0;  // by read_line: the number of the line in hand
  FileBytes memory;  // a file held in memory (or read whole), or
  Descriptor disk;   // one read from the disk as it goes
  std::uint64_t position = 0;  // next byte for text reads
  // What has been learnt by looking ahead (end_of_file looks, reads nothing):
  mutable std::uint64_t size = 0;  // its length; a text's end moves to its first 1Ah once seen
  mutable std::vector<std::uint8_t> window;  // disk bytes from window_start
  mutable std::uint64_t window_start = 0;
  mutable std::uint64_t text_checked = 0;  // text: bytes before this hold no 1Ah
};

struct FileTable {
  std::filesystem::path root = ".";  // DOS paths are relative to this
  std::map<int, OpenFile> open;
  // Tools that check a file as the game reads it: told of every line
  // read_line returns, with the byte offset where it began.
  std::function<void(int number, std::size_t offset, const std::string& line)> on_line_read;
  // Files given as bytes, by DOS name in any case ("tiles\\olim.bsv"); they
  // are found before the disk. With memory_only the disk is never touched.
  std::map<std::string, FileBytes> in_memory;
  bool memory_only = false;
  // Host files that stand for DOS names (a file named on the command line
  // in place of one of the data's), by DOS name in lower case; found before
  // the rest.
  std::map<std::string, std::filesystem::path> host_files;
};

// The name an error on the file gives: its host path when one stands for it.
const std::string& shown_name(const OpenFile& file);
// Lets a host file stand for the file of that DOS name.
void add_host_file(FileTable& files, const std::string& dos_name, const std::filesystem::path& path);
// Whether name is the path of one of the host files that stand for DOS names.
bool is_host_file_name(const FileTable& files, const std::string& name);

// Holds bytes as the file of that DOS name (directories follow from the name).
void add_memory_file(FileTable& files, const std::string& dos_name, std::vector<std::uint8_t> bytes);

}  // namespace kelpo
