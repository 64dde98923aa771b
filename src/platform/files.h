// Read-only files by DOS path, under small file numbers from 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelpo {

struct OpenFile {
  std::string name;                // the DOS name it was opened with
  std::vector<std::uint8_t> data;  // the whole file (text: up to the first 1Ah)
  std::size_t position = 0;        // next byte for text reads
  bool binary = false;
};

struct FileTable {
  std::filesystem::path root = ".";  // DOS paths are relative to this
  std::map<int, OpenFile> open;
};

}  // namespace kelpo
