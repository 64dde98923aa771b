// The PC the game runs on: screens, keyboard, palette registers, clock and
// read-only files. Game code calls these services and nothing else; the
// backends (window, headless) only supply time, input and a display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/text_sink.h"
#include "platform/zeroed_bytes.h"

namespace kelpo {

// Where --record's keys go: each key that enters the buffer, and the quit,
// with the keyboard read that sees it; the script library writes them as a
// script. False when they could not be kept.
class KeyRecorder {
 public:
  virtual ~KeyRecorder() = default;
  virtual bool key(std::uint64_t read, Key key) = 0;
  virtual bool quit(std::uint64_t read) = 0;
};

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;
inline constexpr std::uint32_t ticks_per_day = 1573040;  // 1800B0h, the BIOS midnight wrap

enum class ScreenMode { Text80x25, Graphics320x200 };

// One DAC entry; components are 0..63 as on the VGA.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const TextCell&) const = default;
};

struct TextScreen {
  std::array<TextCell, text_columns * text_rows> cells{};
  int cursor_row = 1;     // 1-based, as the BASIC of the day counted
  int cursor_column = 1;  // 1-based; 81 never happens, see wrap_pending
  bool wrap_pending = false;  // the 80th column was written: wrap before the next character
  std::uint8_t attribute = 0x07;  // background << 4 | foreground
};

class Backend;

// One put_image call, for tests that check what was drawn and in which order.
struct DrawCall {
  int x = 0;
  int y = 0;
  const Image* image = nullptr;
  DrawMode mode = DrawMode::Copy;
  std::uint64_t tick = 0;  // ticks_since_start when it was drawn
};

// All of the emulated machine's state. One per run; the game holds a
// reference and passes it to every service.
struct Platform {
  explicit Platform(Backend& host_backend);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Backend& host;
  ScreenMode mode = ScreenMode::Text80x25;
  ZeroedBytes framebuffer{screen_width * screen_height};  // one byte a pixel, row by row
  TextScreen text;
  std::array<Rgb, 256> dac{};
  Keyboard keyboard;
  FileTable files;

  std::uint32_t start_tick = 0;      // tick_count at time 0
  std::uint64_t keyboard_reads = 0;  // calls of read_key, wait_key_press, wait_key_char so far
  bool in_blocking_read = false;     // inside wait_key_press / wait_key_char
  int empty_reads = 0;               // empty reads in a row within empty_reads_tick, for the rest rule
  std::uint64_t empty_reads_tick = 0;
  // While wait_ticks waits, the instant it ends unless a key comes first (0
  // otherwise): a backend may rest through the ticks between in one go.
  std::int64_t tick_wait_end_ns = 0;

  // The last put_image in Copy mode, kept while nothing else has drawn: the
  // same copy again would leave every pixel as it is (a program may redraw
  // a picture on every keyboard read). Whatever writes the framebuffer other
  // than through the screen services sets it back to {}.
  struct ScreenCopy {
    const Image* image = nullptr;
    const std::uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
    int x = 0;
    int y = 0;
    bool operator==(const ScreenCopy&) const = default;
  };
  ScreenCopy last_copy;

  TextSink* trace_out = nullptr;   // trace sink, when asked for
  KeyRecorder* record_out = nullptr;  // --record: every key that enters the buffer
  std::vector<DrawCall>* draw_log = nullptr;  // tests: every put_image, in order
};

// ---- Screen ------------------------------------------------------------
void set_screen_mode(Platform& pc, ScreenMode mode);
void set_text_size(Platform& pc, int columns, int rows);
void clear_screen(Platform& pc);
void set_text_colour(Platform& pc, int foreground);
void set_text_colour(Platform& pc, int foreground, int background);
void set_cursor(Platform& pc, int row, int column);
void print_text(Platform& pc, std::string_view text, bool end_line);
// Throws GameError("Illegal function call") unless the image lies wholly on screen.
void put_image(Platform& pc, int x, int y, const Image& image, DrawMode mode);
void set_pixel(Platform& pc, int x, int y, std::uint8_t colour);
// count pixels from (x, y) rightward, as set_pixel would draw them one by one.
void set_pixel_row(Platform& pc, int x, int y, const std::uint8_t* colours, int count);

// ---- Keyboard ----------------------------------------------------------
// Never waits. "" when nothing is pending, one character, or "\0" + scan code.
std::string read_key(Platform& pc);
// Returns when a key is pressed after the call began; consumes nothing.
void wait_key_press(Platform& pc);
// Returns when a key is available and consumes it (a cursor key whole).
void wait_key_char(Platform& pc);

// ---- Palette and retrace -----------------------------------------------
// Inline: a fade step reads and writes all 256 entries.
inline Rgb dac_read(Platform& pc, int index) { return pc.dac[static_cast<std::size_t>(index & 0xFF)]; }
// Each component is sent as its low 8 bits; the DAC keeps 6 of them.
inline void dac_write(Platform& pc, int index, int red, int green, int blue) {
  auto six = [](int v) { return static_cast<std::uint8_t>((v & 0xFF) & 0x3F); };
  pc.dac[static_cast<std::size_t>(index & 0xFF)] = Rgb{six(red), six(green), six(blue)};
}
void wait_retrace_over(Platform& pc);
// Waits for the start of the next emulated VGA frame: the pace of a fade step.
void wait_next_frame(Platform& pc);

// ---- Clock -------------------------------------------------------------
std::uint32_t tick_count(Platform& pc);
// The BIOS count for the host's local time of day: the window's start_tick.
std::uint32_t tick_of_day_now();
// The BIOS count at a local time of day, in whole seconds since midnight.
std::uint32_t tick_of_day_at(std::int64_t seconds);
// Whole ticks since the program started (the trace's time base).
std::uint64_t ticks_since_start(Platform& pc);
// The first instant (ns since the start) at which that many ticks have passed.
std::int64_t tick_time_ns(double ticks);
// When the next tick and the next VGA frame begin (ns since the start).
std::int64_t next_tick_time_ns(Platform& pc);
std::int64_t next_frame_time_ns(std::int64_t now_ns);
void wait_ticks(Platform& pc, float n);
// A flush is this many keyboard reads that never wait, however empty the buffer.
inline constexpr int flush_key_reads = 14;
void flush_keys(Platform& pc);

// ---- Files -------------------------------------------------------------
// DOS paths ("tiles\\olim.bsv"): each component is matched case-insensitively.
// Failures throw GameError: "File not found", "Path not found",
// "Input past end of file", "File already open", "Bad file number".
void open_text_file(Platform& pc, const std::string& name, int number);
void open_binary_file(Platform& pc, const std::string& name, int number);
int lowest_free_file_number(const Platform& pc);
std::string read_line(Platform& pc, int number);
std::string read_field(Platform& pc, int number);
std::int16_t read_integer_field(Platform& pc, int number);
bool end_of_file(const Platform& pc, int number);
// count bytes from the 1-based position into out (zeros past the end);
// returns how many were really in the file.
std::size_t read_bytes_at(Platform& pc, int number, std::int64_t position, std::size_t count,
                          std::vector<std::uint8_t>& out);
// The same straight into out, which must have room for count: bytes past
// what the file holds are left as they were.
std::size_t read_bytes_into(Platform& pc, int number, std::int64_t position, std::size_t count, std::uint8_t* out);
// The count bytes from the 1-based position where a file held in memory
// keeps them, valid while it is open; null when the file is read from the
// disk as it goes or does not hold them all (read_bytes_at then says what).
const std::uint8_t* bytes_in_memory(Platform& pc, int number, std::int64_t position, std::size_t count);
void close_file(Platform& pc, int number);
void close_all_files(Platform& pc);
// The number a text starts with, after blanks (sign, digits, fraction,
// exponent), as BASIC's VAL read it; 0 when it starts with none.
double basic_val(std::string_view text);
// The host path a DOS name stands for, or the error opening it would give.
std::filesystem::path resolve_dos_path(const Platform& pc, const std::string& name);
std::filesystem::path resolve_dos_path(const std::filesystem::path& root, const std::string& name);

// ---- Program -----------------------------------------------------------
// Ends the run with status 0 (throws ProgramEnd).
[[noreturn]] void end_program(Platform& pc);
// One trace line "TICK event", when a trace is being written.
void trace(Platform& pc, std::string_view event);
inline bool tracing(const Platform& pc) { return pc.trace_out != nullptr; }
// Shows the report on the current screen (text or graphics).
void show_error_report(Platform& pc, const GameError& error);
// What every backend's run does with an error: its trace line, then the report on screen.
void report_error(Platform& pc, const GameError& error);
// The error as one line for standard error: what, in which file, and why
// (where the program was in its data, what failed, the folder a missing file was looked for in).
std::string error_summary(const Platform& pc, const GameError& error);

// ---- Emulated hardware, for backends and tests --------------------------
// The VGA's power-on colours of a mode, as the BIOS loads them.
std::array<Rgb, 256> power_on_palette(ScreenMode mode);
// Text attribute colour 0..15 to DAC entry: 0-5, 20, 7, 56-63.
int attribute_dac_entry(int colour);
inline constexpr std::int64_t frame_period_ns = 14268210;  // 70.086 Hz
// The screen as shown through the DAC: 320x200 or 720x400, 0xRRGGBB each.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
RgbPicture render_screen(const Platform& pc);

}  // namespace kelpo
