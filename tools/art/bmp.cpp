/*
 * Turns an indexed image and its palette into the bytes of an 8-bit BMP and back, wholly in
 * memory. Both directions share the little-endian helpers and the row padding rule, so they agree
 * on the layout. The encoder writes rows bottom first, while the decoder takes either row order
 * and throws ArtError, prefixed with the caller's name for the data, before it builds a picture
 * from a header it does not accept.
 */
#include "bmp.h"

#include <string>

namespace kelpo::art {

namespace {

// Lowest byte first: 1078 (0x436) in 4 bytes goes out as 36 04 00 00.
void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Does no bounds check: the caller must know that all the bytes from at onwards exist.
std::uint32_t get(const std::vector<std::uint8_t>& in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
  return value;
}

// Rounds up to a multiple of 4: a width of 5 takes 8 bytes, a width of 320 stays 320.
std::size_t row_length(int width) { return (static_cast<std::size_t>(width) + 3) / 4 * 4; }

}  // namespace

std::vector<std::uint8_t> encode_bmp(const IndexedImage& image, const Palette& colour_table) {
  const std::size_t stride = row_length(image.width);
  const auto data_size = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(image.height));
  std::vector<std::uint8_t> out;
  out.reserve(1078 + data_size);
  out.push_back('B');
  out.push_back('M');
  // 1078 is the 14-byte file header, the 40-byte information header and 256 colours of 4 bytes.
  put(out, 1078 + data_size, 4);
  put(out, 0, 4);
  put(out, 1078, 4);
  put(out, 40, 4);
  put(out, static_cast<std::uint32_t>(image.width), 4);
  put(out, static_cast<std::uint32_t>(image.height), 4);
  put(out, 1, 2);
  put(out, 8, 2);
  put(out, 0, 4);  // no compression
  put(out, data_size, 4);
  put(out, 2835, 4);  // 72 dpi
  put(out, 2835, 4);
  put(out, 256, 4);
  put(out, 0, 4);
  for (const Rgb8& c : colour_table) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) out.push_back(image.at(x, y));
    for (std::size_t pad = static_cast<std::size_t>(image.width); pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

BmpPicture decode_bmp(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  // This minimum size lets the header fields and the colour table below be read without further
  // checks.
  if (bytes.size() < 1078 || bytes[0] != 'B' || bytes[1] != 'M') throw ArtError(name + ": not a 256-colour BMP file");
  if (get(bytes, 14, 4) != 40 || get(bytes, 28, 2) != 8 || get(bytes, 30, 4) != 0)
    throw ArtError(name + ": only uncompressed 8-bit BMPs with a 40-byte header are pictures of the game");
  const auto width = static_cast<std::int32_t>(get(bytes, 18, 4));
  const auto signed_height = static_cast<std::int32_t>(get(bytes, 22, 4));
  // A negative height marks a picture stored top row first; its size is the absolute value.
  const std::int32_t height = signed_height < 0 ? -signed_height : signed_height;
  if (width < 1 || height < 1 || width > 4096 || height > 4096)
    throw ArtError(name + ": BMP of " + std::to_string(width) + "x" + std::to_string(signed_height) + " pixels");
  const std::size_t offset = get(bytes, 10, 4);
  const std::size_t stride = row_length(width);
  // The padding of the last row counts too: 5x3 pixels need 24 bytes from the offset.
  if (offset < 54 || bytes.size() < offset + stride * static_cast<std::size_t>(height))
    throw ArtError(name + ": BMP pixel data is cut short");
  BmpPicture picture;
  for (std::size_t i = 0; i < 256; ++i)
    picture.colour_table[i] = {bytes[54 + 4 * i + 2], bytes[54 + 4 * i + 1], bytes[54 + 4 * i]};
  picture.image = IndexedImage(width, height);
  for (int row = 0; row < height; ++row) {
    // With a height of 3 stored bottom first, file row 0 becomes y 2.
    const int y = signed_height < 0 ? row : height - 1 - row;
    for (int x = 0; x < width; ++x)
      picture.image.set(x, y, bytes[offset + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x)]);
  }
  return picture;
}

}  // namespace kelpo::art
