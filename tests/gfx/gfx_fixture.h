// A headless PC whose DOS files live in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/headless/backend_headless.h"
#include "platform/platform.h"

namespace kelpo::testing {

using Bytes = std::vector<std::uint8_t>;

// Into a file's bytes or an image's storage.
template <typename Storage>
void put_le16(Storage& bytes, std::size_t at, int value) {
  bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
  bytes.at(at + 1) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

inline void append_le16(Bytes& bytes, int value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// An Image block: width_bits, height, then the pixels row by row.
inline Bytes image_block(int width, int height, const std::function<std::uint8_t(int, int)>& pixel) {
  Bytes block;
  append_le16(block, width * 8);
  append_le16(block, height);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      block.push_back(pixel(i, j));
    }
  }
  return block;
}

inline Image make_image(int width, int height, const std::function<std::uint8_t(int, int)>& pixel,
                        int upper_index = 400) {
  const Bytes block = image_block(width, height, pixel);
  // Never less room than the block needs.
  Image image{std::max(upper_index, static_cast<int>(block.size() + 1) / 2)};
  std::copy(block.begin(), block.end(), image.storage.begin());
  return image;
}

// An image file: kind byte, origin segment and offset, data length, data.
inline Bytes image_file(const Bytes& data, int length, std::uint8_t kind = 0xFD, int segment = 0x9999,
                        int offset = 0) {
  Bytes file;
  file.reserve(7 + data.size());
  file.push_back(kind);
  append_le16(file, segment);
  append_le16(file, offset);
  append_le16(file, length);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelpo-gfx-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary directory");
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class GfxTest : public ::testing::Test {
 protected:
  GfxTest() { pc.files.root = dir.path(); }

  // Writes a file under the temporary root; relative is a host path.
  void write_file(const std::string& relative, const Bytes& bytes) {
    const std::filesystem::path path = dir.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void write_text(const std::string& relative, const std::string& text) {
    write_file(relative, Bytes(text.begin(), text.end()));
  }

  TempDir dir;
  HeadlessBackend backend{HeadlessOptions{}};
  Platform pc{backend};
};

}  // namespace kelpo::testing
