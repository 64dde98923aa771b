// The report of an error that stops the program, on whichever screen is up.
#include "platform/font.h"
#include "platform/platform.h"

namespace kelpo {

namespace {

// Each glyph row is one byte with its leftmost pixel in bit 7. Unset pixels are painted 0, so a
// cell covers what was under it. Nothing is clipped here: the caller must keep the text within the
// screen.
void draw_text_line(Platform& pc, int x, int y, std::string_view text, std::uint8_t colour) {
  for (const char ch : text) {
    const Glyph& g = glyph(static_cast<std::uint8_t>(ch));
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 8; ++col) {
        set_pixel(pc, x + col, y + row, (g[static_cast<std::size_t>(row)] & (0x80 >> col)) != 0 ? colour : 0);
      }
    }
    x += 8;
  }
}

// DOS names carry backslashes, never quotes: only a quote needs escaping.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void report_error(Platform& pc, const GameError& error) {
  // The trace line goes out before the screen is touched. context_keys is already in key=value
  // form and so is not quoted.
  trace(pc, "error message=" + quoted(error.message) + " file=" + quoted(error.file) +
                (error.context_keys.empty() ? "" : " " + error.context_keys) +
                (error.detail.empty() ? "" : " what=" + quoted(error.detail)));
  show_error_report(pc, error);
}

// Builds one line of the form "message: file (context; detail; folder)", leaving out whatever is
// empty.
std::string error_summary(const Platform& pc, const GameError& error) {
  std::string why;
  const auto add_why = [&why](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
  if (!error.context.empty()) add_why(error.context);
  if (!error.detail.empty()) add_why(error.detail);
  // The folder helps only for a name searched for under the root. A host file is reported by its
  // own path, so the folder would mislead.
  if ((error.code == ErrorCode::FileNotFound || error.code == ErrorCode::PathNotFound) &&
      !is_host_file_name(pc.files, error.file)) {
    add_why("looked for in " + std::filesystem::absolute(pc.files.root).lexically_normal().string());
  }
  std::string line = error.message;
  if (!error.file.empty()) line += ": " + error.file;
  if (!why.empty()) line += " (" + why + ")";
  return line;
}

void show_error_report(Platform& pc, const GameError& error) {
  const std::string what = error.message;
  const std::string where = error.file.empty() ? std::string() : error.file;
  if (pc.mode == ScreenMode::Text80x25) {
    // The report must be readable even when it interrupts a fade.
    pc.dac = power_on_palette(ScreenMode::Text80x25);
    set_text_colour(pc, 15, 0);
    // Starts the report on a row of its own when the program stopped in the middle of one.
    if (pc.text.cursor_column != 1 || pc.text.wrap_pending) print_text(pc, "", true);
    print_text(pc, what, true);
    if (!where.empty()) print_text(pc, where, true);
    return;
  }
  // Graphics: a black band at the bottom, white text in colour 255.
  dac_write(pc, 255, 63, 63, 63);
  // The picture's palette may have given these two entries other colours. Pixels already drawn in
  // 0 or 255 change with them.
  dac_write(pc, 0, 0, 0, 0);
  const int lines = where.empty() ? 1 : 2;
  // 16 pixels a line and a margin of 4 above and below: two lines take 40, with text at top + 4
  // and top + 20.
  const int top = screen_height - lines * 16 - 8;
  for (int y = top; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) set_pixel(pc, x, y, 0);
  }
  // 39 characters of 8 pixels from x = 4 end just before x = 316; longer text is cut, not wrapped.
  draw_text_line(pc, 4, top + 4, what.substr(0, 39), 255);
  if (!where.empty()) draw_text_line(pc, 4, top + 20, where.substr(0, 39), 255);
}

}  // namespace kelpo
