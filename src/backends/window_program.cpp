/*
 * Replaces the running process with the program beside its own executable, found through /proc,
 * and returns a message only when that fails.
 */
#include "backends/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kelpo {

std::string run_window_program(char** argv) {
  std::error_code error;
  // The link names the running executable whatever argv[0] or the working directory.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "cannot tell where this program is: " + error.message();
  const std::filesystem::path place = program.parent_path() / KELPO_WINDOW_PROGRAM;
  ::execv(place.c_str(), argv);
  return place.string() + ": " + std::generic_category().message(errno);
}

}  // namespace kelpo
