// A fixed number of bytes that start as zeros without being written to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace kelpo {

// Many bytes come straight from the system's fresh pages, which read as
// zero and cost nothing until first written: a run that never leaves the
// text screen never touches the 64 KB framebuffer, and the title picture's
// room holds its 24 KB without the rest of its 43 KB being touched. A copy
// holds its own bytes.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(std::size_t size);
  ZeroedBytes(const ZeroedBytes& other);
  ZeroedBytes(ZeroedBytes&& other) noexcept : bytes_(other.bytes_), size_(other.size_) {
    other.bytes_ = nullptr;
    other.size_ = 0;
  }
  ZeroedBytes& operator=(const ZeroedBytes& other);
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;
  ~ZeroedBytes();

  std::size_t size() const { return size_; }
  std::uint8_t* data() { return bytes_; }
  const std::uint8_t* data() const { return bytes_; }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
  std::uint8_t* begin() { return bytes_; }
  std::uint8_t* end() { return bytes_ + size_; }
  const std::uint8_t* begin() const { return bytes_; }
  const std::uint8_t* end() const { return bytes_ + size_; }
  std::uint8_t& at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("ZeroedBytes::at");
    return bytes_[i];
  }
  std::uint8_t& back() { return bytes_[size_ - 1]; }
  const std::uint8_t& back() const { return bytes_[size_ - 1]; }
  void fill(std::uint8_t value) { std::fill(begin(), end(), value); }

  friend bool operator==(const ZeroedBytes& a, const ZeroedBytes& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kelpo
