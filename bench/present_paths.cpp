// The ways a window could show the 320x200 screen at 960x720, each in a
// process of its own (bench/run runs one per path, under a virtual X server):
//   pixels       the screen scaled once, by us, into the window's own pixels
//   software     SDL's software renderer, one scaled copy of a 320x200 texture
//   opengl       SDL's OpenGL renderer, the same
//   opengl-two   SDL's OpenGL renderer: whole multiples into a target texture,
//                then smoothed onto the window (two scalings a frame)
// Prints: path, ms from SDL_Init to the first frame on the window, CPU ms per
// presented frame (every thread of the process), peak RSS in MB.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "backends/headless/backend_headless.h"
#include "platform/platform.h"
#include "platform/shown_picture.h"

namespace {

using namespace kelpo;
using Clock = std::chrono::steady_clock;

constexpr int width = 960;
constexpr int height = 720;
constexpr int frames = 300;

double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double peak_rss_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

struct Screen {
  HeadlessBackend backend{HeadlessOptions{}};
  Platform pc{backend};
  TextPixels text;
  Screen() {
    set_screen_mode(pc, ScreenMode::Graphics320x200);
    for (std::size_t i = 0; i < pc.framebuffer.size(); ++i) pc.framebuffer[i] = static_cast<std::uint8_t>(i % 251);
  }
  // A fade step: a new DAC, the same pixels.
  void next_frame(int frame) {
    for (int i = 0; i < 256; ++i) dac_write(pc, i, (i + frame) % 64, (i * 3) % 64, frame % 64);
  }
};

struct Path {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* screen = nullptr;
  SDL_Texture* upscaled = nullptr;
  PictureScaler scaler;
  std::vector<std::uint32_t> rgb = std::vector<std::uint32_t>(320 * 200);
};

bool open(Path& path, const std::string& name) {
  if (name == "pixels") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  path.window = SDL_CreateWindow("present paths", 0, 0, width, height, 0);
  if (path.window == nullptr) return false;
  if (name == "pixels") return SDL_GetWindowSurface(path.window) != nullptr;
  const bool gl = name != "software";
  path.renderer = SDL_CreateRenderer(path.window, -1, gl ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
  if (path.renderer == nullptr) return false;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(path.renderer, &info);
  if (gl && std::strcmp(info.name, "opengl") != 0) return false;
  path.screen = SDL_CreateTexture(path.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  SDL_SetTextureScaleMode(path.screen, name == "opengl-two" ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  if (name == "opengl-two") {
    path.upscaled = SDL_CreateTexture(path.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, 320 * 3, 200 * 4);
    SDL_SetTextureScaleMode(path.upscaled, SDL_ScaleModeLinear);
  }
  return path.screen != nullptr;
}

void present(Path& path, Screen& screen) {
  const std::array<std::uint32_t, 256> colours = shown_colours(screen.pc.dac);
  const IndexPicture picture = index_picture(screen.pc, screen.text);
  if (path.renderer == nullptr) {
    SDL_Surface* surface = SDL_GetWindowSurface(path.window);
    scale_picture(path.scaler, picture, colours, static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4,
                  width, height);
    SDL_UpdateWindowSurface(path.window);
    return;
  }
  for (std::size_t i = 0; i < path.rgb.size(); ++i) path.rgb[i] = colours[picture.pixels[i]];
  SDL_UpdateTexture(path.screen, nullptr, path.rgb.data(), 320 * 4);
  SDL_Texture* shown = path.screen;
  if (path.upscaled != nullptr) {
    SDL_SetRenderTarget(path.renderer, path.upscaled);
    SDL_RenderCopy(path.renderer, path.screen, nullptr, nullptr);
    SDL_SetRenderTarget(path.renderer, nullptr);
    shown = path.upscaled;
  }
  SDL_RenderClear(path.renderer);
  SDL_RenderCopy(path.renderer, shown, nullptr, nullptr);
  SDL_RenderPresent(path.renderer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s pixels|software|opengl|opengl-two\n", argv[0]);
    return 2;
  }
  const std::string name = argv[1];
  Screen screen;
  Path path;
  const auto start = Clock::now();
  if (!open(path, name)) {
    std::printf("%s unavailable: %s\n", name.c_str(), SDL_GetError());
    return 0;
  }
  present(path, screen);
  const double first_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double before = cpu_ms();
  for (int frame = 0; frame < frames; ++frame) {
    screen.next_frame(frame);
    present(path, screen);
    SDL_PumpEvents();
  }
  const double per_frame = (cpu_ms() - before) / frames;
  std::printf("%s %.1f %.2f %.1f\n", name.c_str(), first_ms, per_frame, peak_rss_mb());
  SDL_Quit();
  return 0;
}
