// PNG output through libpng, with nothing in the file that varies between runs.
#include "platform/png.h"

#include <png.h>

#include <stdexcept>
#include <vector>

namespace kelpo {

// Turns a picture of 0xRRGGBB pixels into a complete PNG file held in memory. Each row is unpacked
// to three bytes a pixel and handed to libpng, whose write callback appends the compressed output
// to one string per thread. The header must go out before the rows, and the end chunk after them.
// A libpng error jumps back to the setjmp, where it becomes an exception.
std::string encode_png(const RgbPicture& picture) {
  // libpng's own handlers print to stderr; the one-line report is ours.
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, nullptr, [](png_structp failing, png_const_charp) { png_longjmp(failing, 1); },
      [](png_structp, png_const_charp) {});
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot make a PNG");
  }
  // Kept outside this frame: locals changed after setjmp are lost.
  static thread_local std::string bytes;
  // A call that failed partway leaves its bytes behind, since only success swaps them out.
  bytes.clear();
  // Built before setjmp, so an error jump skips neither its construction nor its destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot make a PNG");
  }
  png_set_write_fn(
      png, nullptr,
      [](png_structp, png_bytep data, png_size_t length) { bytes.append(reinterpret_cast<const char*>(data), length); },
      [](png_structp) {});
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // For 0x123456 the row gets 12, 34, 56 in hex: each cast keeps just the low eight bits.
      const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::string out;
  out.swap(bytes);
  return out;
}

}  // namespace kelpo
