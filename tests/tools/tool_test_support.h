// Scratch directories and command runs for the tool tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace kelpo::art::testing {

// A directory for one test, made on construction and removed with its contents on destruction. It
// must be built while a test runs, since its name comes from the current test.
struct ScratchDir {
  ScratchDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // Parameterised tests have slashes in their names, which would otherwise become nested
    // directories.
    for (char& c : name)
      if (c == '/') c = '_';
    path = std::filesystem::temp_directory_path() / ("kelpo-" + name + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    // With an error code the removal does not throw, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// A file that cannot be opened reads as empty text, the same as an empty file.
inline std::string read_text(const std::filesystem::path& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.string().c_str(), "rb")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

struct RunResult {
  int status = -1;
  std::string errors;
};

// Runs a shell command line with its standard error captured.
inline RunResult run_command(const std::string& line, const std::filesystem::path& scratch) {
  const std::filesystem::path err = scratch / "stderr.txt";
  const int raw = std::system((line + " 2>'" + err.string() + "'").c_str());
  RunResult result;
  // An exit code of 2 comes back as 2; a command ended by a signal, or a shell that could not
  // start, gives -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (std::FILE* f = std::fopen(err.string().c_str(), "rb")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) result.errors.append(buffer, n);
    std::fclose(f);
  }
  return result;
}

}  // namespace kelpo::art::testing
