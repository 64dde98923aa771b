// Read-only files by DOS path, under small file numbers from 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelpo {

struct OpenFile {
  std::string name;                // the DOS name it was opened with
  std::vector<std::uint8_t> data;  // the whole file (text: up to the first 1Ah)
  std::size_t position = 0;        // next byte for text reads
  bool binary = false;
  std::size_t lines_read = 0;      // by read_line: the number of the line in hand
};

struct FileTable {
  std::filesystem::path root = ".";  // DOS paths are relative to this
  std::map<int, OpenFile> open;
  // Tools that check a file as the game reads it: told of every line
  // read_line returns, with the byte offset where it began.
  std::function<void(int number, std::size_t offset, const std::string& line)> on_line_read;
};

}  // namespace kelpo
