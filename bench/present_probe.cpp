// Loaded before SDL with LD_PRELOAD by bench/run: counts the frames a
// program presents and notes when the first one went out, in a small file
// the bench reads while the program runs (KELPO_PROBE_FILE). kelpo and the
// anchors it is compared with present through SDL 2 or SDL 1.2.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

// The file: presents so far, then the first present's CLOCK_REALTIME in ns.
struct Counts {
  std::uint64_t presents;
  std::uint64_t first_ns;
};

Counts* counts() {
  static Counts* shared = [] () -> Counts* {
    const char* file = std::getenv("KELPO_PROBE_FILE");
    if (file == nullptr) return nullptr;
    const int fd = open(file, O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(Counts)) != 0) return nullptr;
    void* map = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<Counts*>(map);
  }();
  return shared;
}

void presented() {
  Counts* c = counts();
  if (c == nullptr) return;
  if (c->first_ns == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    c->first_ns = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
  }
  __atomic_add_fetch(&c->presents, 1, __ATOMIC_RELAXED);
}

// SDL itself: next in line, or, when a module loaded it for itself, that copy.
template <typename F>
F next(const char* name) {
  if (void* found = dlsym(RTLD_NEXT, name)) return reinterpret_cast<F>(found);
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOLOAD | RTLD_LAZY);
  return reinterpret_cast<F>(sdl != nullptr ? dlsym(sdl, name) : nullptr);
}

// One present counted once, when SDL calls itself (SDL 1.2's SDL_UpdateRect
// calls SDL_UpdateRects).
thread_local int presenting = 0;
struct Presenting {
  Presenting() {
    if (presenting++ == 0) presented();
  }
  ~Presenting() { --presenting; }
};

}  // namespace

extern "C" {

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Rect;

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const Presenting once;
  return real(window);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static auto real = next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const Presenting once;
  return real(window, rects, count);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  const Presenting once;
  real(renderer);
}

// SDL 1.2 (DOSBox, one of bench/run's anchors).
struct SDL_Surface;
struct SDL12_Rect;

int SDL_Flip(SDL_Surface* screen) {
  static auto real = next<int (*)(SDL_Surface*)>("SDL_Flip");
  const Presenting once;
  return real(screen);
}

void SDL_UpdateRects(SDL_Surface* screen, int count, SDL12_Rect* rects) {
  static auto real = next<void (*)(SDL_Surface*, int, SDL12_Rect*)>("SDL_UpdateRects");
  const Presenting once;
  real(screen, count, rects);
}

void SDL_UpdateRect(SDL_Surface* screen, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
  static auto real =
      next<void (*)(SDL_Surface*, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t)>("SDL_UpdateRect");
  const Presenting once;
  real(screen, x, y, w, h);
}

}  // extern "C"
