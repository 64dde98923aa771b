// The two screens, the palette registers and the end of the program.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/backend.h"
#include "platform/platform.h"

namespace kelpo {

Platform::Platform(Backend& host_backend) : host(host_backend), dac(power_on_palette(ScreenMode::Text80x25)) {
  text.cells.fill(TextCell{});
}

std::array<Rgb, 256> power_on_palette(ScreenMode mode) {
  std::array<Rgb, 256> palette{};
  auto c = [](int v) { return static_cast<std::uint8_t>(v); };
  if (mode == ScreenMode::Text80x25) {
    // The 64 EGA colours: bits are b g r B G R (low bits at 2/3 intensity).
    for (int i = 0; i < 64; ++i) {
      palette[i] = Rgb{c(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21), c(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21),
                       c((i & 1) * 42 + ((i >> 3) & 1) * 21)};
    }
    return palette;
  }
  static constexpr std::uint8_t cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                              {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                              {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                              {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) palette[i] = Rgb{cga[i][0], cga[i][1], cga[i][2]};
  static constexpr std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) palette[16 + i] = Rgb{greys[i], greys[i], greys[i]};
  // Then 24 hues round the colour wheel, for 3 intensities x 3 saturations.
  static constexpr std::uint8_t levels[3][3][5] = {
      {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
      {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
      {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
  };
  int index = 32;
  for (const auto& intensity : levels) {
    for (const auto& l : intensity) {
      for (int hue = 0; hue < 24; ++hue) {
        // Each component rises, holds and falls over the wheel in steps of one level.
        auto ramp = [&](int start) {
          const int h = (hue - start + 24) % 24;
          if (h < 4) return l[h];
          if (h < 12) return l[4];
          if (h < 16) return l[4 - (h - 12)];
          return l[0];
        };
        palette[index++] = Rgb{ramp(0), ramp(8), ramp(16)};
      }
    }
  }
  return palette;
}

int attribute_dac_entry(int colour) {
  static constexpr int map[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return map[colour & 15];
}

void set_screen_mode(Platform& pc, ScreenMode mode) {
  pc.mode = mode;
  pc.dac = power_on_palette(mode);
  pc.text.attribute = 0x07;
  clear_screen(pc);
}

void set_text_size(Platform& pc, int /*columns*/, int /*rows*/) {
  // Only 80 x 25 exists here; WIDTH clears the screen as it did.
  clear_screen(pc);
}

void clear_screen(Platform& pc) {
  if (pc.mode == ScreenMode::Graphics320x200) {
    pc.framebuffer.fill(0);
    pc.last_copy = {};
  }
  // The text page is kept cleared in graphics mode too, so that a return to
  // text finds it blank.
  pc.text.cells.fill(TextCell{' ', pc.text.attribute});
  pc.text.cursor_row = 1;
  pc.text.cursor_column = 1;
  pc.text.wrap_pending = false;
}

void set_text_colour(Platform& pc, int foreground) {
  pc.text.attribute = static_cast<std::uint8_t>((pc.text.attribute & 0x70) | (foreground & 0x0F));
}

void set_text_colour(Platform& pc, int foreground, int background) {
  pc.text.attribute = static_cast<std::uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

void set_cursor(Platform& pc, int row, int column) {
  pc.text.cursor_row = std::clamp(row, 1, text_rows);
  pc.text.cursor_column = std::clamp(column, 1, text_columns);
  pc.text.wrap_pending = false;
}

namespace {

void new_line(TextScreen& text) {
  text.cursor_column = 1;
  text.wrap_pending = false;
  if (text.cursor_row < text_rows) {
    ++text.cursor_row;
    return;
  }
  // Scroll the page up one row; the new bottom row takes the current colours.
  std::copy(text.cells.begin() + text_columns, text.cells.end(), text.cells.begin());
  std::fill(text.cells.end() - text_columns, text.cells.end(), TextCell{' ', text.attribute});
}

}  // namespace

void print_text(Platform& pc, std::string_view text, bool end_line) {
  TextScreen& screen = pc.text;
  for (const char ch : text) {
    // The wrap after column 80 waits for the next character, so a full row
    // followed by a line end leaves no empty row.
    if (screen.wrap_pending) new_line(screen);
    const auto index = static_cast<std::size_t>((screen.cursor_row - 1) * text_columns + (screen.cursor_column - 1));
    screen.cells[index] = TextCell{static_cast<std::uint8_t>(ch), screen.attribute};
    if (screen.cursor_column == text_columns) {
      screen.wrap_pending = true;
    } else {
      ++screen.cursor_column;
    }
  }
  if (end_line) new_line(screen);
}

namespace {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// A chunk of the row at dst, with src's bytes copied over it or Xor-ed in.
template <bool Xor, typename Chunk>
[[gnu::always_inline]] inline Chunk drawn(const std::uint8_t* dst, const std::uint8_t* src) {
  Chunk a;
  std::memcpy(&a, src, sizeof a);
  if constexpr (Xor) {
    Chunk b;
    std::memcpy(&b, dst, sizeof b);
    a ^= b;
  }
  return a;
}

template <typename Chunk>
[[gnu::always_inline]] inline void put_chunk(std::uint8_t* dst, Chunk a) {
  std::memcpy(dst, &a, sizeof a);
}

// Two chunks that cover n bytes (chunk <= n <= 2 chunks), the second ending
// at n: both are worked out before either is stored, so an Xor of the bytes
// they share is still made once.
template <bool Xor, typename Chunk>
[[gnu::always_inline]] inline void two_chunks(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  const Chunk first = drawn<Xor, Chunk>(dst, src);
  const Chunk last = drawn<Xor, Chunk>(dst + n - sizeof(Chunk), src + n - sizeof(Chunk));
  put_chunk(dst, first);
  put_chunk(dst + n - sizeof(Chunk), last);
}

// A row of bytes in a few whole chunks, the last one ending with the row
// (overlapping the one before): sprite rows are short (20 pixels: two
// chunks), and a library call or a byte loop per row would cost more than
// the row. Inlined into the row loop, where the branches on n are taken the
// same way row after row.
template <bool Xor>
[[gnu::always_inline]] inline void row_bytes(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src, std::size_t n) {
  if (n >= 16 && n <= 32) {
    two_chunks<Xor, Bytes16>(dst, src, n);
  } else if (n > 32) {
    // The last chunk from the bytes as they were, before the loop stores
    // over the part it shares with them.
    const Bytes16 last = drawn<Xor, Bytes16>(dst + n - 16, src + n - 16);
    for (std::size_t i = 0; i + 16 < n; i += 16) put_chunk(dst + i, drawn<Xor, Bytes16>(dst + i, src + i));
    put_chunk(dst + n - 16, last);
  } else if (n >= 8) {
    two_chunks<Xor, std::uint64_t>(dst, src, n);
  } else if (n >= 4) {
    two_chunks<Xor, std::uint32_t>(dst, src, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = Xor ? static_cast<std::uint8_t>(dst[i] ^ src[i]) : src[i];
  }
}

template <bool Xor>
void rows_of(std::uint8_t* screen, const std::uint8_t* pixels, std::size_t width, int height) {
  for (int j = 0; j < height; ++j) {
    row_bytes<Xor>(screen + static_cast<std::ptrdiff_t>(j) * screen_width, pixels, width);
    pixels += width;
  }
}

// Why an image cannot be drawn there, in the words a maker fixes it by.
std::string drawing_fault(const Image& image, int x, int y) {
  const int w = image.width();
  const int h = image.height();
  std::string what = image.role.empty() ? "image" : image.role;
  what += " " + std::to_string(w) + " x " + std::to_string(h) + " pixels at (" + std::to_string(x) + ", " +
          std::to_string(y) + ")";
  if (w < 1 || h < 1) return what + ": its width or height is 0";
  return what + ": it does not lie wholly on the 320 x 200 screen";
}

// Out of the drawing's way: neither is met on a game's usual path.
[[noreturn, gnu::noinline, gnu::cold]] void refuse_drawing(const Image& image, int x, int y) {
  throw GameError(ErrorCode::IllegalFunctionCall, image.file, drawing_fault(image, x, y));
}

[[gnu::noinline]] void log_drawing(Platform& pc, DrawCall call) {
  call.tick = ticks_since_start(pc);
  pc.draw_log->push_back(call);
}

}  // namespace

void put_image(Platform& pc, int x, int y, const Image& image, DrawMode mode) {
  const int w = image.width();
  const int h = image.height();
  if (w < 1 || h < 1 || x < 0 || y < 0 || x + w - 1 > screen_width - 1 || y + h - 1 > screen_height - 1) {
    refuse_drawing(image, x, y);
  }
  if (pc.draw_log != nullptr) log_drawing(pc, DrawCall{x, y, &image, mode, 0});
  if (!pc.drawing) return;
  const Platform::ScreenCopy copy{&image, image.storage.data(), image.storage.size(), x, y};
  const auto width = static_cast<std::size_t>(w);
  if (mode == DrawMode::Copy) {
    if (pc.last_copy == copy) return;
    pc.last_copy = copy;
  } else if (pc.last_copy == copy) {
    // An Xor over the Copy just made of the same image (how a sprite is
    // erased) turns every pixel of it to 0: no need to read them.
    pc.last_copy = {};
    std::uint8_t* row = &pc.framebuffer[static_cast<std::size_t>(y * screen_width + x)];
    for (int j = 0; j < h; ++j, row += screen_width) std::memset(row, 0, width);
    return;
  } else {
    pc.last_copy = {};
  }
  // Whole rows at a time; pixels past the image's room read as colour 0.
  const std::size_t stored = image.storage.size() > 4 ? image.storage.size() - 4 : 0;
  // (A drawable image has its four header bytes, so the pixels start inside it.)
  const std::uint8_t* pixels = image.storage.data() + 4;
  std::uint8_t* corner = &pc.framebuffer[static_cast<std::size_t>(y * screen_width + x)];
  if (stored >= width * static_cast<std::size_t>(h)) {
    if (mode == DrawMode::Copy) {
      rows_of<false>(corner, pixels, width, h);
    } else {
      rows_of<true>(corner, pixels, width, h);
    }
    return;
  }
  for (int j = 0; j < h; ++j) {
    std::uint8_t* row = &pc.framebuffer[static_cast<std::size_t>((y + j) * screen_width + x)];
    const std::size_t start = static_cast<std::size_t>(j) * width;
    const std::size_t present = start >= stored ? 0 : std::min(width, stored - start);
    if (mode == DrawMode::Copy) {
      if (present > 0) row_bytes<false>(row, pixels + start, present);
      if (present < width) std::memset(row + present, 0, width - present);
    } else if (present > 0) {
      row_bytes<true>(row, pixels + start, present);
    }
  }
}

void set_pixel(Platform& pc, int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
  pc.last_copy = {};
  pc.framebuffer[static_cast<std::size_t>(y * screen_width + x)] = colour;
}

void set_pixel_row(Platform& pc, int x, int y, const std::uint8_t* colours, int count) {
  if (y < 0 || y >= screen_height) return;
  const int first = std::max(0, -x);
  const int end = std::min(count, screen_width - x);
  if (first >= end) return;
  pc.last_copy = {};
  std::copy_n(colours + first, end - first, &pc.framebuffer[static_cast<std::size_t>(y * screen_width + x + first)]);
}

void end_program(Platform& /*pc*/) {
  // main closes the files on the way out, whatever ended the run.
  throw ProgramEnd{0};
}

void trace(Platform& pc, std::string_view event) {
  if (pc.trace_out == nullptr) return;
  std::string line = std::to_string(ticks_since_start(pc));
  line += ' ';
  line += event;
  line += '\n';
  if (!pc.trace_out->write(line)) {
    pc.trace_out = nullptr;  // the error report must not write to it again
    throw OutputError("cannot write the trace: " + std::generic_category().message(errno));
  }
}

}  // namespace kelpo
