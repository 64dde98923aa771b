// The window backend lives in a module of its own, loaded only when a window
// is asked for: a headless run and the tools never map SDL and the libraries
// it pulls in.
#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "backends/sdl/backend_sdl.h"
#include "backends/sdl/window_module.h"

// Defined when the window backend is linked in (its tests); otherwise null.
extern "C" void kelpo_make_window_backend(const kelpo::WindowOptions& options,
                                          std::unique_ptr<kelpo::Backend>& out) __attribute__((weak));

namespace kelpo {

namespace {

// Where an installed tree keeps the module, from the program's folder: the
// build says (lib/kelpo from bin/, lib/games/kelpo from Debian's games/).
#ifndef KELPO_INSTALLED_MODULE_DIR
#define KELPO_INSTALLED_MODULE_DIR "../lib/kelpo"
#endif

// Beside the program (the build's run/), or where the installed tree keeps it.
std::vector<std::filesystem::path> module_places() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {window_module_file};
  const std::filesystem::path dir = program.parent_path();
  return {dir / window_module_file, (dir / KELPO_INSTALLED_MODULE_DIR / window_module_file).lexically_normal()};
}

WindowBackendFactory* load_window_module() {
  static WindowBackendFactory* factory = kelpo_make_window_backend;
  if (factory != nullptr) return factory;
  std::string why;
  for (const std::filesystem::path& place : module_places()) {
    std::error_code error;
    if (!std::filesystem::exists(place, error)) continue;
    // Never closed: the backend's code must outlive every backend made.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      why = dlerror();
      continue;
    }
    factory = reinterpret_cast<WindowBackendFactory*>(dlsym(module, window_factory_symbol));
    if (factory != nullptr) return factory;
    why = place.string() + ": no " + window_factory_symbol;
  }
  if (why.empty()) why = std::string(window_module_file) + " not found beside the program";
  throw std::runtime_error("no window module: " + why);
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const WindowOptions& options) {
  std::unique_ptr<Backend> backend;
  load_window_module()(options, backend);
  return backend;
}

}  // namespace kelpo
