// Screenshots: the picture blown up by whole blocks, under the next free number.
#include "host/screenshot.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "host/atomic_file.h"
#include "platform/platform.h"

namespace kelpo {

namespace {

// Turns the emulated screen into a PNG whose pixels are whole blocks, large enough and close to
// 4:3. save_screenshot finds the first unused number, renders the screen, has screenshot_blocks
// choose the block size by trying each pair up to max_block, and writes what blown_up makes of it.
constexpr int min_width = 640;
constexpr int min_height = 480;
constexpr double aspect = 4.0 / 3.0;
constexpr double aspect_tolerance = 0.02;
constexpr int max_block = 8;
constexpr int screenshot_limit = 9999;

}  // namespace

BlockSize screenshot_blocks(int width, int height) {
  // Stays 1x1 when no pair fits, and the picture is then saved at its own size.
  BlockSize best;
  long best_area = -1;
  for (int across = 1; across <= max_block; ++across) {
    for (int down = 1; down <= max_block; ++down) {
      const long w = static_cast<long>(width) * across;
      const long h = static_cast<long>(height) * down;
      if (w < min_width || h < min_height) continue;
      // For 320x200 the shape is 1.2 * across / down: 5x6 gives exactly 1, while 4x5 gives 0.96
      // and 6x7 about 1.03, both outside the 2%.
      if (std::abs(static_cast<double>(w) / static_cast<double>(h) / aspect - 1.0) > aspect_tolerance) continue;
      if (best_area < 0 || w * h < best_area) {
        best = {across, down};
        best_area = w * h;
      }
    }
  }
  return best;
}

RgbPicture blown_up(const RgbPicture& picture, BlockSize blocks) {
  RgbPicture out;
  out.width = picture.width * blocks.across;
  out.height = picture.height * blocks.down;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    // The division comes first and drops the remainder: with down 6 and width 320, row 13 reads
    // source row 2, at offset 640.
    const std::uint32_t* in = &picture.pixels[static_cast<std::size_t>(y / blocks.down * picture.width)];
    std::uint32_t* row = &out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width)];
    for (int x = 0; x < out.width; ++x) row[x] = in[x / blocks.across];
  }
  return out;
}

std::filesystem::path save_screenshot(const Platform& pc, const std::filesystem::path& folder) {
  // An empty folder is how default_screenshot_dir says that it found no place.
  if (folder.empty()) throw std::runtime_error("no home folder and no XDG_PICTURES_DIR: no screenshot is kept");
  make_folder(folder);
  std::error_code error;
  const std::filesystem::path where = std::filesystem::absolute(folder, error).lexically_normal();
  for (int n = 1; n <= screenshot_limit; ++n) {
    char name[32];
    // %03d is a least width: 7 gives kelpo-007.png, 1000 gives kelpo-1000.png.
    std::snprintf(name, sizeof name, "kelpo-%03d.png", n);
    const std::filesystem::path path = where / name;
    // Gaps are filled: with 001 and 003 there, the next picture is 002.
    if (std::filesystem::exists(path, error)) continue;
    const RgbPicture picture = render_screen(pc);
    write_png(path, blown_up(picture, screenshot_blocks(picture.width, picture.height)));
    return path;
  }
  throw std::runtime_error("kelpo-001.png to kelpo-" + std::to_string(screenshot_limit) + ".png all exist in " +
                           where.string());
}

}  // namespace kelpo
