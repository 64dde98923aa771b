// The floor under kelpo's start-up: a static program that reads the files a
// headless run reads, each one whole through an ifstream, and does nothing
// else. bench/run times it beside kelpo.
//
//   kelpo-startup-floor FILE...
#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char> bytes;
  char chunk[64 * 1024];
  std::size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kelpo-startup-floor: cannot read %s\n", argv[i]);
      return 1;
    }
    bytes.clear();
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    total += bytes.size();
  }
  // What was read decides the status, so that no read can be left out.
  return total == 0 && argc > 1 ? 1 : 0;
}
