// Zero bytes from fresh pages: mmap where the system has it and the bytes
// are many, else calloc.
#include "platform/zeroed_bytes.h"

#include <cstdlib>
#include <new>

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace kelpo {

namespace {

std::uint8_t* from_calloc(std::size_t size) {
  void* bytes = std::calloc(size, 1);
  if (bytes == nullptr) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(bytes);
}

#if defined(__EMSCRIPTEN__)
// The page's memory is one array: calloc is all there is.
std::uint8_t* zeroed(std::size_t size) { return from_calloc(size); }
void release(std::uint8_t* bytes, std::size_t /*size*/) { std::free(bytes); }
#else
// calloc writes its zeros over memory the heap has had before; an
// anonymous mapping is zero by the system's word and untouched. A mapping
// costs two system calls and a page at least: small rooms come from calloc.
constexpr std::size_t mapped_from = 16 * 1024;

std::uint8_t* zeroed(std::size_t size) {
  if (size < mapped_from) return from_calloc(size);
  void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(bytes);
}

void release(std::uint8_t* bytes, std::size_t size) {
  if (size < mapped_from) {
    std::free(bytes);
  } else {
    ::munmap(bytes, size);
  }
}
#endif

}  // namespace

ZeroedBytes::ZeroedBytes(std::size_t size) : bytes_(size == 0 ? nullptr : zeroed(size)), size_(size) {}

ZeroedBytes::ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.size_) {
  std::copy(other.begin(), other.end(), bytes_);
}

ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other) {
  if (this != &other) *this = ZeroedBytes(other);
  return *this;
}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
  if (this != &other) {
    if (bytes_ != nullptr) release(bytes_, size_);
    bytes_ = other.bytes_;
    size_ = other.size_;
    other.bytes_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

ZeroedBytes::~ZeroedBytes() {
  if (bytes_ != nullptr) release(bytes_, size_);
}

}  // namespace kelpo
