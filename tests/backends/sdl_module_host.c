/* A host's screen callback written in C, as any C program would write one:
 * the window interface must be plain C to be included here at all. */
#include "backends/sdl/window_abi.h"

static uint8_t black_pixels[320 * 200];
static uint32_t black_colours[256];

kelpo_window_status sdl_module_black_screen(void* context, kelpo_window_screen* out) {
  kelpo_window_status status = {KELPO_WINDOW_OK, 0, 0, {NULL, 0}};
  (void)context;
  out->graphics = 1;
  out->width = 320;
  out->height = 200;
  out->pixels = black_pixels;
  out->colours = black_colours;
  return status;
}
