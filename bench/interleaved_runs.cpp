// Programs timed in turns: each round starts every program once, from a
// different one each round, so that whatever else the machine does at the
// time weighs on all of them alike. bench/run times the headless start-up
// and the victory run beside their floor with it.
//
//   kelpo-interleaved-runs ROUNDS WARMUP_ROUNDS NAME PROGRAM ARG... [--- NAME PROGRAM ARG...]...
//
// Prints "name,median_ms,min_ms" for each, in the order given. A program
// that fails stops the measurement (status 1).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

struct Program {
  std::string name;
  std::vector<char*> argv;  // null-terminated
  std::vector<double> ms;
};

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One run, its output thrown away; the wall time from the spawn to its end.
bool run_once(Program& program, bool kept) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const double start = now_ms();
  const int spawned = posix_spawn(&pid, program.argv[0], &actions, nullptr, program.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "kelpo-interleaved-runs: %s: %s\n", program.argv[0], std::strerror(spawned));
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const double took = now_ms() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kelpo-interleaved-runs: %s failed (status %d)\n", program.name.c_str(), status);
    return false;
  }
  if (kept) program.ms.push_back(took);
  return true;
}

bool whole_number(std::string_view text, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0;
  int warmup = 0;
  if (argc < 5 || !whole_number(argv[1], rounds) || rounds == 0 || !whole_number(argv[2], warmup)) {
    std::fprintf(stderr, "usage: kelpo-interleaved-runs ROUNDS WARMUP_ROUNDS NAME PROGRAM ARG... [--- NAME PROGRAM ARG...]...\n");
    return 2;
  }
  std::vector<Program> programs;
  for (int i = 3; i < argc; ++i) {
    if (programs.empty() || std::string_view(argv[i]) == "---") {
      if (std::string_view(argv[i]) == "---") ++i;
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kelpo-interleaved-runs: a name without a program\n");
        return 2;
      }
      programs.push_back(Program{argv[i], {}, {}});
      continue;
    }
    programs.back().argv.push_back(argv[i]);
  }
  for (Program& program : programs) program.argv.push_back(nullptr);
  const std::size_t count = programs.size();
  for (int round = 0; round < warmup + rounds; ++round) {
    for (std::size_t k = 0; k < count; ++k) {
      if (!run_once(programs[(static_cast<std::size_t>(round) + k) % count], round >= warmup)) return 1;
    }
  }
  for (Program& program : programs) {
    std::sort(program.ms.begin(), program.ms.end());
    const std::size_t n = program.ms.size();
    const double median = n % 2 == 1 ? program.ms[n / 2] : (program.ms[n / 2 - 1] + program.ms[n / 2]) / 2;
    std::printf("%s,%.3f,%.3f\n", program.name.c_str(), median, program.ms.front());
  }
  return 0;
}
