#include "png_io.h"

#include "host/atomic_file.h"
#include "platform/read_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelpo::art {

namespace {

// libpng reports failures by longjmp; these frames hold only plain data so
// that nothing needs unwinding, and the caller turns the text into an ArtError.
struct PngFailure {
  char message[256] = {};
  char warning[256] = {};  // the first warning while reading: the caller refuses the file
};

void on_png_error(png_structp png, png_const_charp text) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", text);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp png, png_const_charp text) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  if (failure->warning[0] == '\0') std::snprintf(failure->warning, sizeof failure->warning, "%s", text);
}

// Writing keeps its warnings to itself: what it writes is read back whole.
void on_png_write_warning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The PNG's bytes into out; plte null: 8-bit RGB rows.
bool write_rows(std::string* out, PngFailure& failure, int width, int height, png_bytepp rows, png_colorp plte) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_write_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append_bytes, [](png_structp) {});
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

// The palette index of a colour, as written in the palette file or as the
// game shows it; an indexed PNG's own index first, so that a PNG written by
// to-png comes back byte for byte.
int match_colour(const Palette& palette, Rgb8 colour, int own_index) {
  if (own_index >= 0) {
    const Rgb8 at = palette[static_cast<std::size_t>(own_index)];
    if (at == colour || shown_colour(at) == colour) return own_index;
  }
  for (int i = 0; i < 256; ++i)
    if (palette[static_cast<std::size_t>(i)] == colour) return i;
  for (int i = 0; i < 256; ++i)
    if (shown_colour(palette[static_cast<std::size_t>(i)]) == colour) return i;
  return -1;
}

int nearest_colour(const Palette& palette, Rgb8 colour) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 256; ++i) {
    const Rgb8 c = palette[static_cast<std::size_t>(i)];
    const long dr = c.r - colour.r;
    const long dg = c.g - colour.g;
    const long db = c.b - colour.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// The file, once its first bytes say it is a PNG.
File open_png(const std::string& name) {
  std::uint64_t size = 0;
  Descriptor fd = open_bounded(name, png_limit, size);
  File file{::fdopen(fd.get(), "rb")};
  if (!file) throw ArtError(name + ": cannot open");
  (void)fd.release();  // the stream's now
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    throw ArtError(name + ": not a PNG file");
  std::rewind(file.get());
  return file;
}

// A PNG's pixels as libpng gives them: an index or an RGBA quad each.
struct DecodedPng {
  RawPng raw;
  std::size_t stride = 0;
  std::vector<std::uint8_t> data;
  const std::uint8_t* pixel(int x, int y) const {
    return data.data() + static_cast<std::size_t>(y) * stride +
           static_cast<std::size_t>(x) * static_cast<std::size_t>(raw.channels);
  }
};

// The largest image the art takes: beyond any the game can use.
constexpr png_uint_32 largest_side = 4096;

enum class PngRead { Read, Failed, BadSize };

// The header, then (when its size is one the game can use) the rows into
// png.data, as indexes or RGBA, in one pass. rows is the caller's, as a local
// of this frame would be lost to libpng's longjmp.
PngRead read_png_rows(std::FILE* file, PngFailure& failure, DecodedPng& png, std::vector<png_bytep>& rows) {
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
  if (p == nullptr) return PngRead::Failed;
  png_infop info = png_create_info_struct(p);
  if (info == nullptr || setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    return PngRead::Failed;
  }
  png_init_io(p, file);
  png_read_info(p, info);
  RawPng& raw = png.raw;
  raw.width = png_get_image_width(p, info);
  raw.height = png_get_image_height(p, info);
  raw.indexed = png_get_color_type(p, info) == PNG_COLOR_TYPE_PALETTE;
  raw.channels = raw.indexed ? 1 : 4;
  if (raw.width == 0 || raw.height == 0 || raw.width > largest_side || raw.height > largest_side) {
    png_destroy_read_struct(&p, &info, nullptr);
    return PngRead::BadSize;
  }
  if (raw.indexed) {
    png_colorp plte = nullptr;
    int count = 0;
    if (png_get_PLTE(p, info, &plte, &count) != 0) {
      raw.plte_count = count;
      std::memcpy(raw.plte, plte, sizeof(png_color) * static_cast<std::size_t>(count));
    }
    png_set_packing(p);
  } else {
    png_set_expand(p);
    png_set_strip_16(p);
    png_set_gray_to_rgb(p);
    png_set_add_alpha(p, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(p);
  png_read_update_info(p, info);
  png.stride = raw.width * static_cast<std::size_t>(raw.channels);
  png.data.resize(png.stride * raw.height);
  rows.resize(raw.height);
  for (std::size_t y = 0; y < raw.height; ++y) rows[y] = png.data.data() + y * png.stride;
  png_read_image(p, rows.data());
  png_read_end(p, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  return PngRead::Read;
}

// An index past the PNG's own colour table has no colour: libpng only warns of it.
void check_indexes(const DecodedPng& png, const std::string& name) {
  const RawPng& raw = png.raw;
  for (std::size_t i = 0; i < png.data.size(); ++i) {
    if (png.data[i] >= raw.plte_count) {
      throw ArtError(name + ": pixel (" + std::to_string(i % raw.width) + ", " + std::to_string(i / raw.width) +
                     ") has colour index " + std::to_string(png.data[i]) + ", past the PNG's colour table of " +
                     std::to_string(raw.plte_count) + " colour" + (raw.plte_count == 1 ? "" : "s"));
    }
  }
}

// The whole image, refused on any failure or warning of libpng's and on a
// size the game cannot use.
DecodedPng decode_png(std::FILE* file, const std::string& name) {
  PngFailure failure;
  DecodedPng png;
  std::vector<png_bytep> rows;
  switch (read_png_rows(file, failure, png, rows)) {
    case PngRead::Failed: throw ArtError(name + ": bad PNG: " + failure.message);
    case PngRead::BadSize:
      throw ArtError(name + ": PNG of " + std::to_string(png.raw.width) + "x" + std::to_string(png.raw.height) +
                     " is not a size the game can use");
    case PngRead::Read: break;
  }
  if (png.raw.indexed) check_indexes(png, name);
  if (failure.warning[0] != '\0') throw ArtError(name + ": bad PNG: " + failure.warning);
  return png;
}

Palette own_colours(const RawPng& raw) {
  Palette own{};
  for (int i = 0; i < raw.plte_count; ++i)
    own[static_cast<std::size_t>(i)] = {raw.plte[i].red, raw.plte[i].green, raw.plte[i].blue};
  return own;
}

// A pixel's colour, and in an indexed PNG its own index (-1 otherwise).
struct PixelColour {
  Rgb8 colour;
  int own_index = -1;
  // Colours apart by their own index in an indexed PNG, else by their RGB.
  std::uint32_t key() const {
    return own_index >= 0 ? (1U << 24) | static_cast<std::uint32_t>(own_index)
                          : (static_cast<std::uint32_t>(colour.r) << 16) |
                                (static_cast<std::uint32_t>(colour.g) << 8) | colour.b;
  }
};

// Nothing for a fully transparent pixel, which is colour 0; a partly
// transparent one is refused.
std::optional<PixelColour> pixel_colour(const DecodedPng& png, const Palette& own, int x, int y,
                                        const std::string& name) {
  const std::uint8_t* p = png.pixel(x, y);
  if (png.raw.indexed) return PixelColour{own[p[0]], p[0]};
  if (p[3] == 0) return std::nullopt;
  if (p[3] != 0xFF) {
    throw ArtError(name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") is partly transparent; images have no transparency");
  }
  return PixelColour{{p[0], p[1], p[2]}};
}

// A colour of the image, with its palette index (-1: none).
struct Use {
  Rgb8 colour;
  int index = -1;
  long pixels = 0;
  int x = 0;  // where it is first used
  int y = 0;
};

// The image's colours in order of first use, each matched to the palette.
struct ColourUses {
  std::vector<Use> uses;
  std::map<std::uint32_t, std::size_t> use_of;  // by PixelColour::key
};

ColourUses colour_uses(const DecodedPng& png, const Palette& own, const Palette& palette, const std::string& name) {
  ColourUses found;
  for (int y = 0; y < static_cast<int>(png.raw.height); ++y)
    for (int x = 0; x < static_cast<int>(png.raw.width); ++x) {
      const std::optional<PixelColour> pixel = pixel_colour(png, own, x, y, name);
      if (!pixel) continue;
      auto [it, added] = found.use_of.emplace(pixel->key(), found.uses.size());
      if (added) found.uses.push_back(Use{pixel->colour, match_colour(palette, pixel->colour, pixel->own_index), 0, x, y});
      ++found.uses[it->second].pixels;
    }
  return found;
}

// The colours not in the palette, each with its count and first pixel.
void refuse_foreign(const std::vector<Use>& uses, const std::string& name) {
  std::vector<const Use*> foreign;
  for (const Use& use : uses)
    if (use.index < 0) foreign.push_back(&use);
  if (foreign.empty()) return;
  std::string list;
  std::size_t shown = 0;
  for (const Use* use : foreign) {
    if (shown++ == 8) {
      list += ", and " + std::to_string(foreign.size() - 8) + " more";
      break;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", use->colour.r, use->colour.g, use->colour.b);
    list += std::string(shown == 1 ? "" : ", ") + hex + " (" + std::to_string(use->pixels) + " pixel" +
            (use->pixels == 1 ? "" : "s") + ", first at (" + std::to_string(use->x) + ", " + std::to_string(use->y) +
            "))";
  }
  throw ArtError(name + ": " + std::to_string(foreign.size()) + " colour" + (foreign.size() == 1 ? " is" : "s are") +
                 " not in the game's palette: " + list + "; --nearest maps them to the nearest palette colours");
}

// Gives each colour not in the palette the nearest one; the pixels moved.
long move_to_nearest(std::vector<Use>& uses, const Palette& palette) {
  long moved = 0;
  for (Use& use : uses) {
    if (use.index >= 0) continue;
    use.index = nearest_colour(palette, use.colour);
    moved += use.pixels;
  }
  return moved;
}

}  // namespace

void write_indexed_png(const std::filesystem::path& path, const IndexedImage& image, const Palette& palette) {
  std::vector<png_color> plte(256);
  for (std::size_t i = 0; i < 256; ++i) plte[i] = {palette[i].r, palette[i].g, palette[i].b};
  std::vector<std::uint8_t> pixels = image.pixels;
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
  PngFailure failure;
  std::string png;
  if (!write_rows(&png, failure, image.width, image.height, rows.data(), plte.data()))
    throw ArtError(path.string() + ": cannot make the PNG: " + failure.message);
  write_file_whole(path, png);
}

void write_rgb_png(const std::filesystem::path& path, const RgbImage& image) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(image.pixels.size() * 3);
  for (const Rgb8& c : image.pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] = bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3;
  PngFailure failure;
  std::string png;
  if (!write_rows(&png, failure, image.width, image.height, rows.data(), nullptr))
    throw ArtError(path.string() + ": cannot make the PNG: " + failure.message);
  write_file_whole(path, png);
}

namespace {

PngPicture picture_of(const DecodedPng& png, const std::string& name, const Palette* palette, bool nearest);

}  // namespace

PngPicture read_picture_png(const std::filesystem::path& path, const Palette& palette, bool nearest) {
  const std::string name = path.string();
  const File file = open_png(name);
  const DecodedPng png = decode_png(file.get(), name);
  // An indexed picture keeps its own colours; any other is matched to the palette.
  return picture_of(png, name, png.raw.indexed ? nullptr : &palette, nearest);
}

PngPicture read_png(const std::filesystem::path& path, const Palette* palette, bool nearest) {
  const std::string name = path.string();
  const File file = open_png(name);
  return picture_of(decode_png(file.get(), name), name, palette, nearest);
}

namespace {

PngPicture picture_of(const DecodedPng& png, const std::string& name, const Palette* palette, bool nearest) {
  const int width = static_cast<int>(png.raw.width);
  const int height = static_cast<int>(png.raw.height);
  PngPicture picture;
  picture.image = IndexedImage(width, height);
  const Palette own = own_colours(png.raw);
  if (png.raw.indexed) picture.colours = own;
  if (png.raw.indexed && palette == nullptr) {
    // A picture with its own colour table: its indexes are its own.
    picture.image.pixels = png.data;
    return picture;
  }
  if (palette == nullptr) throw ArtError(name + ": an RGB PNG needs the game's palette to be matched against");

  ColourUses found = colour_uses(png, own, *palette, name);
  if (!nearest) refuse_foreign(found.uses, name);
  picture.moved_pixels = move_to_nearest(found.uses, *palette);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Fully transparent pixels keep colour 0.
      if (const auto pixel = pixel_colour(png, own, x, y, name)) {
        picture.image.set(x, y, static_cast<std::uint8_t>(found.uses[found.use_of.at(pixel->key())].index));
      }
    }
  return picture;
}

}  // namespace

}  // namespace kelpo::art
