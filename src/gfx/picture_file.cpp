// The 256-colour picture: colours first, then its pixels, bottom row
// first, read in chunks of whole rows.
#include "gfx/picture_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelpo {

namespace {

constexpr int picture_file_number = 1;
constexpr std::int64_t width_offset = 18;
constexpr std::int64_t height_offset = 22;
constexpr std::int64_t colour_table_offset = 54;
constexpr std::int64_t pixel_offset = 1078;
constexpr int largest_chunk = 32767;

// Offsets in the file count from 0; the file service counts from 1.
std::vector<std::uint8_t> bytes_at(Platform& pc, std::int64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  read_bytes_at(pc, picture_file_number, offset + 1, count, bytes);
  bytes.resize(count, 0);
  return bytes;
}

int field_at(Platform& pc, std::int64_t offset) {
  const std::vector<std::uint8_t> bytes = bytes_at(pc, offset, 2);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

void load_colours(Platform& pc) {
  const std::vector<std::uint8_t> table = bytes_at(pc, colour_table_offset, 1024);
  for (std::size_t index = 0; index < 256; ++index) {
    const int blue = table[4 * index];
    const int green = table[4 * index + 1];
    const int red = table[4 * index + 2];
    dac_write(pc, static_cast<int>(index), red / 4, green / 4, blue / 4);
  }
}

void draw_pixels(Platform& pc, int width, int height, int x0, int y0) {
  const int pad = width % 4 != 0 ? 4 - width % 4 : 0;
  const int row_length = width + pad;
  // Chunks hold whole rows; a row longer than the largest chunk is read
  // alone rather than in a chunk of no rows at all.
  int chunk_length = largest_chunk - largest_chunk % row_length;
  if (chunk_length == 0) {
    chunk_length = row_length;
  }
  const int rows_per_chunk = chunk_length / row_length;

  std::int64_t position = pixel_offset;
  int y = height - 1;
  while (y - rows_per_chunk + 1 >= screen_height - y0) {
    position += chunk_length;
    y -= rows_per_chunk;
  }
  // Only the pixels that land on screen are drawn; the rest of each chunk
  // is passed over, so a picture far wider or taller than the screen costs
  // no more than the screen's worth of it.
  const int first_x = std::max(0, -x0);
  const int end_x = std::min(width, screen_width - x0);
  const int first_y = std::max(0, -y0);
  const int end_y = screen_height - y0;
  std::vector<std::uint8_t> buffer;
  while (y >= 0) {
    // The rows of this chunk, from r = 0 (picture row y) on, that land on screen.
    const int rows = std::min(rows_per_chunk, y + 1);
    const int first_r = std::max(0, y - end_y + 1);
    const int end_r = std::min(rows, y - first_y + 1);
    if (first_r < end_r && first_x < end_x) {
      const std::int64_t from = static_cast<std::int64_t>(first_r) * row_length + first_x;
      const std::int64_t to = static_cast<std::int64_t>(end_r - 1) * row_length + end_x;
      // A file held in memory is read where it is; one read from the disk,
      // or cut short, through the buffer.
      const auto count = static_cast<std::size_t>(to - from);
      const std::uint8_t* chunk = bytes_in_memory(pc, picture_file_number, position + from + 1, count);
      if (chunk == nullptr) {
        read_bytes_at(pc, picture_file_number, position + from + 1, count, buffer);
        chunk = buffer.data();
      }
      for (int r = first_r; r < end_r; ++r) {
        const std::uint8_t* row = chunk + (static_cast<std::int64_t>(r) * row_length + first_x - from);
        set_pixel_row(pc, x0 + first_x, y0 + y - r, row, end_x - first_x);
      }
    }
    y -= rows;
    position += chunk_length;
  }
}

}  // namespace

void show_picture_file(Platform& pc, const std::string& name, std::int16_t x0, std::int16_t y0) {
  open_binary_file(pc, name, picture_file_number);
  const int width = field_at(pc, width_offset);
  const int height = field_at(pc, height_offset);
  load_colours(pc);
  // No rows, or rows of no pixels: the colours are all there is to show.
  if (width > 0 && height > 0) {
    draw_pixels(pc, width, height, x0, y0);
  }
  close_file(pc, picture_file_number);
}

}  // namespace kelpo
