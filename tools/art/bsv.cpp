/*
 * Converts indexed images to BSV bytes and back, and moves those bytes to and from disk. Writing
 * runs encode_bsv and then write_file_bytes; reading runs read_file_bytes and then decode_bsv.
 * Both converters check every size before relying on it and report failures as ArtError.
 */
#include "bsv.h"

#include "host/atomic_file.h"
#include "platform/read_file.h"

#include <fstream>
#include <iterator>

namespace kelpo::art {

namespace {

// Low byte first. Bits above the 16th are dropped silently, so encode_bsv checks its ranges
// beforehand.
void put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Does not check bounds: the caller makes sure that at + 1 is inside.
int get16(const std::vector<std::uint8_t>& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

}  // namespace

std::vector<std::uint8_t> encode_bsv(const IndexedImage& image) {
  // The length counts the block's 4 bytes of width and height but not the 7-byte header: 16x16
  // pixels give 260, in a file of 267 bytes.
  const std::size_t length = 4 + image.pixels.size();
  if (image.width < 1 || image.height < 1 || image.width * 8 > 0xFFFF || image.height > 0xFFFF || length > 0xFFFF)
    throw ArtError("image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " cannot be stored in an image file");
  std::vector<std::uint8_t> out;
  out.reserve(7 + length);
  out.push_back(0xFD);
  put16(out, 0x9999);
  put16(out, 0);
  put16(out, static_cast<int>(length));
  put16(out, image.width * 8);
  put16(out, image.height);
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  return out;
}

IndexedImage decode_bsv(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  if (bytes.size() < 7) throw ArtError(name + ": not an image file: shorter than its 7-byte header");
  const std::size_t length = static_cast<std::size_t>(get16(bytes, 5));
  if (bytes.size() < 7 + length)
    throw ArtError(name + ": truncated: the header announces " + std::to_string(length) + " data bytes, the file holds " +
                   std::to_string(bytes.size() - 7));
  // With the check above, this guarantees at least 11 bytes, so the reads at 7 and 9 are in range.
  if (length < 4) throw ArtError(name + ": data length " + std::to_string(length) + " is too short for an image block");
  const int width_bits = get16(bytes, 7);
  const int height = get16(bytes, 9);
  if (width_bits % 8 != 0)
    throw ArtError(name + ": width in bits " + std::to_string(width_bits) + " is not a whole number of pixels");
  const int width = width_bits / 8;
  if (width < 1 || height < 1)
    throw ArtError(name + ": empty image (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  const std::size_t needed = 4 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A block longer than its pixels need is accepted and the rest ignored; a shorter one would make
  // the copy below run past the end.
  if (needed > length)
    throw ArtError(name + ": data length " + std::to_string(length) + " is too short for " + std::to_string(width) + "x" +
                   std::to_string(height) + " pixels (" + std::to_string(needed) + " bytes needed)");
  IndexedImage image(width, height);
  std::copy(bytes.begin() + 11, bytes.begin() + 11 + static_cast<std::ptrdiff_t>(image.pixels.size()),
            image.pixels.begin());
  return image;
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  const std::string bytes = read_file_text(path, image_limit);
  return {bytes.begin(), bytes.end()};
}

void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file_whole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

IndexedImage read_bsv(const std::filesystem::path& path) { return decode_bsv(read_file_bytes(path), path.string()); }

void write_bsv(const std::filesystem::path& path, const IndexedImage& image) {
  std::vector<std::uint8_t> bytes;
  try {
    // Encoding comes before any writing, so an image that cannot be stored leaves the file at path
    // alone.
    bytes = encode_bsv(image);
  } catch (const ArtError& e) {
    throw ArtError(path.string() + ": " + e.what());
  }
  write_file_bytes(path, bytes);
}

}  // namespace kelpo::art
