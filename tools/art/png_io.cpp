#include "png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kelpo::art {

namespace {

// libpng reports failures by longjmp; these frames hold only plain data so
// that nothing needs unwinding, and the caller turns the text into an ArtError.
struct PngFailure {
  char message[256] = {};
};

void on_png_error(png_structp png, png_const_charp text) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", text);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// plte null: 8-bit RGB rows.
bool write_rows(std::FILE* file, PngFailure& failure, int width, int height, png_bytepp rows, png_colorp plte) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               plte != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (plte != nullptr) png_set_PLTE(png, info, plte, 256);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct RawPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool indexed = false;
  int channels = 0;  // 1 for indexes, 4 for RGBA
  png_color plte[256] = {};
  int plte_count = 0;
};

// First pass: header only, so that the caller can size the rows.
bool read_header(std::FILE* file, PngFailure& failure, RawPng& raw) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  raw.width = png_get_image_width(png, info);
  raw.height = png_get_image_height(png, info);
  raw.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  raw.channels = raw.indexed ? 1 : 4;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool read_rows(std::FILE* file, PngFailure& failure, RawPng& raw, png_bytepp rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (raw.indexed) {
    png_colorp plte = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &plte, &count) != 0) {
      raw.plte_count = count;
      std::memcpy(raw.plte, plte, sizeof(png_color) * static_cast<std::size_t>(count));
    }
    png_set_packing(png);
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

void write_indexed_png(const std::filesystem::path& path, const IndexedImage& image, const Palette& palette) {
  File file{std::fopen(path.string().c_str(), "wb")};
  if (!file) throw ArtError(path.string() + ": cannot write");
  std::vector<png_color> plte(256);
  for (std::size_t i = 0; i < 256; ++i) plte[i] = {palette[i].r, palette[i].g, palette[i].b};
  std::vector<std::uint8_t> pixels = image.pixels;
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
  PngFailure failure;
  if (!write_rows(file.get(), failure, image.width, image.height, rows.data(), plte.data()))
    throw ArtError(path.string() + ": cannot write PNG: " + failure.message);
}

void write_rgb_png(const std::filesystem::path& path, const RgbImage& image) {
  File file{std::fopen(path.string().c_str(), "wb")};
  if (!file) throw ArtError(path.string() + ": cannot write");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(image.pixels.size() * 3);
  for (const Rgb8& c : image.pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] = bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3;
  PngFailure failure;
  if (!write_rows(file.get(), failure, image.width, image.height, rows.data(), nullptr))
    throw ArtError(path.string() + ": cannot write PNG: " + failure.message);
}

PngPicture read_png(const std::filesystem::path& path, const Palette* palette) {
  const std::string name = path.string();
  File file{std::fopen(name.c_str(), "rb")};
  if (!file) throw ArtError(name + ": cannot open");
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    throw ArtError(name + ": not a PNG file");
  std::rewind(file.get());
  PngFailure failure;
  RawPng raw;
  if (!read_header(file.get(), failure, raw)) throw ArtError(name + ": bad PNG: " + failure.message);
  if (raw.width == 0 || raw.height == 0 || raw.width > 4096 || raw.height > 4096)
    throw ArtError(name + ": PNG of " + std::to_string(raw.width) + "x" + std::to_string(raw.height) +
                   " is not a size the game can use");
  const std::size_t stride = raw.width * static_cast<std::size_t>(raw.channels);
  std::vector<std::uint8_t> data(stride * raw.height);
  std::vector<png_bytep> rows(raw.height);
  for (std::size_t y = 0; y < raw.height; ++y) rows[y] = data.data() + y * stride;
  std::rewind(file.get());
  if (!read_rows(file.get(), failure, raw, rows.data())) throw ArtError(name + ": bad PNG: " + failure.message);

  const int width = static_cast<int>(raw.width);
  const int height = static_cast<int>(raw.height);
  PngPicture picture;
  picture.image = IndexedImage(width, height);
  if (raw.indexed) {
    picture.image.pixels = data;
    Palette own{};
    for (int i = 0; i < raw.plte_count; ++i)
      own[static_cast<std::size_t>(i)] = {raw.plte[i].red, raw.plte[i].green, raw.plte[i].blue};
    picture.colours = own;
    return picture;
  }
  if (palette == nullptr) throw ArtError(name + ": an RGB PNG needs the game's palette to be matched against");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = data.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
      const auto where = [&] { return name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
      if (p[3] == 0) {
        picture.image.set(x, y, 0);
        continue;
      }
      if (p[3] != 0xFF) throw ArtError(where() + " is partly transparent; images have no transparency");
      const Rgb8 colour{p[0], p[1], p[2]};
      int found = -1;
      for (int i = 0; i < 256 && found < 0; ++i)
        if ((*palette)[static_cast<std::size_t>(i)] == colour) found = i;
      for (int i = 0; i < 256 && found < 0; ++i)
        if (shown_colour((*palette)[static_cast<std::size_t>(i)]) == colour) found = i;
      if (found < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", p[0], p[1], p[2]);
        throw ArtError(where() + " has colour " + hex + ", which is not in the palette");
      }
      picture.image.set(x, y, static_cast<std::uint8_t>(found));
    }
  return picture;
}

}  // namespace kelpo::art
