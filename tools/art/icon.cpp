// Icons: the hero standing, cut to his outline and blown up in whole pixels.
#include "icon.h"

#include <png.h>

#include <algorithm>
#include <string>

#include "roles.h"

namespace kelpo::art {

namespace {

// Finds the image by its role's stem, since art.images has no names of its own. The reference
// points into art and is valid only as long as art is.
const IndexedImage& hero(const BuiltArt& art) {
  for (std::size_t k = 0; k < art_roles().size(); ++k) {
    if (std::string(art_roles()[k].stem) == "olim") return art.images[k];
  }
  throw ArtError("no hero image for the icons");
}

// The hero's outline blown up into room x room pixels in the middle of a
// size x size icon on background.
RgbaImage hero_icon(const BuiltArt& art, int size, int room, std::uint32_t background) {
  const IndexedImage& image = hero(art);
  // The hero's outline: colour 0 is the background.
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) throw ArtError("the hero image is empty");
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  const int side = std::max(w, h);
  // Whole multiples where they fit, so the icon keeps the game's square pixels.
  const double scale = room >= side ? static_cast<double>(room / side) : static_cast<double>(room) / side;
  const int shown_w = static_cast<int>(w * scale);
  const int shown_h = static_cast<int>(h * scale);
  const int x0 = (size - shown_w) / 2;
  const int y0 = (size - shown_h) / 2;
  RgbaImage icon{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), background)};
  for (int y = 0; y < shown_h; ++y) {
    for (int x = 0; x < shown_w; ++x) {
      const std::uint8_t index = image.at(left + static_cast<int>(x / scale), top + static_cast<int>(y / scale));
      if (index == 0) continue;
      const Rgb8 c = shown_colour(art.palette[index]);
      icon.pixels[static_cast<std::size_t>((y0 + y) * size + x0 + x)] =
          0xFF000000U | static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
    }
  }
  return icon;
}

void write_png(const RgbaImage& icon, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::vector<std::uint8_t> rgba;
  for (const std::uint32_t p : icon.pixels) {
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(icon.width);
  out.height = static_cast<png_uint_32>(icon.height);
  out.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&out, path.string().c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    throw ArtError(path.string() + ": " + out.message);
  }
}

}  // namespace

RgbaImage icon_image(const BuiltArt& art, int size) { return hero_icon(art, size, size, 0); }

RgbaImage maskable_icon_image(const BuiltArt& art, int size) {
  // A square in a circle of 0.4 x size round the middle: 0.8 / sqrt(2) of the side.
  return hero_icon(art, size, static_cast<int>(size * 0.56), maskable_background);
}

void write_icons(const BuiltArt& art, const std::filesystem::path& dir) {
  for (const int size : icon_sizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    write_png(icon_image(art, size), dir / "hicolor" / name / "apps" / "kelpo.png");
  }
  for (const int size : web_icon_sizes) {
    write_png(icon_image(art, size), dir / "web" / ("kelpo-" + std::to_string(size) + ".png"));
    write_png(maskable_icon_image(art, size), dir / "web" / ("kelpo-maskable-" + std::to_string(size) + ".png"));
  }
}

}  // namespace kelpo::art
