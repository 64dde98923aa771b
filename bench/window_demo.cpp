// A check of the window backend by eye and by script: a text screen that
// waits for Enter, then a graphics screen that moves a square each tick
// until any key. Options: --scale N, --fullscreen, --static (no motion).
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "backends/sdl/backend_sdl.h"
#include "platform/platform.h"

namespace {

using namespace kelpo;

void text_screen(Platform& pc) {
  set_screen_mode(pc, ScreenMode::Text80x25);
  set_text_colour(pc, 15, 4);
  set_cursor(pc, 1, 1);
  // 29 + 22 + 29 characters make 80, so the coloured bar fills the whole row.
  print_text(pc, std::string(29, ' ') + "kelpo window check    " + std::string(29, ' '), true);
  set_text_colour(pc, 15, 0);
  print_text(pc, "Chargement des sprites... (pas vraiment)", true);
  print_text(pc, "", true);
  for (int colour = 0; colour < 16; ++colour) {
    // Black gets background 7, since on background 0 its label could not be seen.
    set_text_colour(pc, colour, colour == 0 ? 7 : 0);
    // Every label is 10 characters wide, because two-digit numbers drop the space before them.
    // Eight fill an 80-column row, so the line ends after 7 and 15.
    print_text(pc, colour < 10 ? " colour " + std::to_string(colour) + " " : " colour" + std::to_string(colour) + " ",
               colour == 7 || colour == 15);
  }
  set_text_colour(pc, 15, 0);
  print_text(pc, "", true);
  // Two frames side by side, single and double lines, 30 columns inside.
  auto pad = [](std::string text) { return text + std::string(30 - text.size(), ' '); };
  // The literal is split after \x80 because a hex escape takes every hex digit that follows, and
  // the "a" would be read as part of it. Each entry must fit in 30 characters, or the subtraction
  // in pad wraps round.
  const std::string left[] = {" \x82t\x82, for\x88t, No\x89l, na\x8Bve", " \x80" "a va, gar\x87on ? \xAE salut \xAF",
                              std::string(14, ' ') + "\xB3"};
  const std::string right[] = {" \x8Cle, c\x93te, o\x97, s\x96r, \x90t\x82", " \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xDC\xDC\xDD\xDD\xDE\xDE\xDF\xDF",
                               std::string(14, ' ') + "\xBA"};
  print_text(pc, "      \xDA" + std::string(30, '\xC4') + "\xBF   \xC9" + std::string(30, '\xCD') + "\xBB", true);
  for (int i = 0; i < 3; ++i) {
    print_text(pc, "      \xB3" + pad(left[i]) + "\xB3   \xBA" + pad(right[i]) + "\xBA", true);
  }
  // 14 + 1 + 15 fill the 30 columns inside, which puts the crossing right under the upright that
  // ends the third row's text.
  print_text(pc, "      \xC3" + std::string(14, '\xC4') + "\xC5" + std::string(15, '\xC4') + "\xB4   \xCC" +
                     std::string(14, '\xCD') + "\xCE" + std::string(15, '\xCD') + "\xB9", true);
  print_text(pc, "      \xC0" + std::string(14, '\xC4') + "\xC1" + std::string(15, '\xC4') + "\xD9   \xC8" +
                     std::string(14, '\xCD') + "\xCA" + std::string(15, '\xCD') + "\xBC", true);
  print_text(pc, "", true);
  set_text_colour(pc, 14, 1);
  print_text(pc, " Enter: graphics screen    F11 / Alt+Enter: fullscreen    F12: screenshot ", true);
}

void graphics_screen(Platform& pc) {
  set_screen_mode(pc, ScreenMode::Graphics320x200);
  clear_screen(pc);
  // The 256 power-on colours in a 16 x 16 grid.
  for (int colour = 0; colour < 256; ++colour) {
    // Cells are 15 x 10 apart but 14 x 9 in size, leaving a one-pixel gap. Colour 37 is column 5,
    // row 2, so it starts at (115, 40).
    const int x0 = 40 + (colour % 16) * 15;
    const int y0 = 20 + (colour / 16) * 10;
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 14; ++x) set_pixel(pc, x0 + x, y0 + y, static_cast<std::uint8_t>(colour));
    }
  }
  // A one-pixel frame round the whole screen shows that no line is cut off.
  for (int x = 0; x < screen_width; ++x) {
    set_pixel(pc, x, 0, 15);
    set_pixel(pc, x, screen_height - 1, 15);
  }
  for (int y = 0; y < screen_height; ++y) {
    set_pixel(pc, 0, y, 15);
    set_pixel(pc, screen_width - 1, y, 15);
  }
}

// Rows 184 to 193 lie between the grid, which ends at row 178, and the frame's bottom line, so
// moving the square damages neither.
void square(Platform& pc, int x, std::uint8_t colour) {
  for (int y = 184; y < 194; ++y) {
    for (int dx = 0; dx < 10; ++dx) set_pixel(pc, x + dx, y, colour);
  }
}

}  // namespace

int main(int argc, char** argv) {
  WindowOptions options;
  bool still = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--scale" && i + 1 < argc) {
      // A --scale with no word after it fails the test above and ends in the usage message.
      options.scale = std::atoi(argv[++i]);
    } else if (arg == "--static") {
      still = true;
    } else {
      std::cerr << "usage: kelpo-window-demo [--scale N] [--fullscreen] [--static]\n";
      return 2;
    }
  }
  // The inner try turns ProgramEnd into its own exit status while the backend still exists; the
  // outer one also covers a window that fails to open.
  try {
    auto backend = make_window_backend(options);
    Platform pc{*backend};
    pc.start_tick = tick_of_day_now();
    try {
      text_screen(pc);
      while (read_key(pc) != enter_key_string) {
      }
      graphics_screen(pc);
      int x = 10;
      while (read_key(pc).empty()) {
        // With --static the square is never drawn and no tick is waited for; the loop only reads
        // keys.
        if (still) continue;
        square(pc, x, 0);
        // x runs from 10 to 300 in steps of 5, then starts again at 10. The old square is blanked
        // first, as the new one covers only half of it.
        x = x >= 300 ? 10 : x + 5;
        square(pc, x, 14);
        wait_ticks(pc, 1.0F);
      }
      set_screen_mode(pc, ScreenMode::Text80x25);
      return 0;
    } catch (const ProgramEnd& end) {
      return end.status;
    }
  } catch (const std::exception& error) {
    std::cerr << "kelpo-window-demo: " << error.what() << '\n';
    return 1;
  }
}
