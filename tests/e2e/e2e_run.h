// Running the real kelpo --headless: a script in, its trace, output and shots out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelpo::e2e {

namespace fs = std::filesystem;

// The environment variable wins over the path built in at compile time, so the same test binary
// can be pointed at another build. A variable that is set but empty still counts as set.
inline fs::path run_dir() {
  const char* dir = std::getenv("KELPO_RUN_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(KELPO_DEFAULT_RUN_DIR);
}

// Works like run_dir, for the source tree, where the kept victory script lies.
inline fs::path source_dir() {
  const char* dir = std::getenv("KELPO_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(KELPO_DEFAULT_SOURCE_DIR);
}

// Binary mode keeps \r\n and other bytes as they are. A file that can't be opened gives an empty
// string, the same as an empty file, so a test that compares two files should check that one of
// them has content.
inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Makes the parent folders, replaces an old file, and writes in binary so that \r\n stays as
// given. The stream is a temporary, closed at the end of the statement, so the text is on disk
// before kelpo is started.
inline void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Inside single quotes the shell takes every character literally except the quote itself. For that
// one the quoting is closed, an escaped quote added and the quoting opened again: it's becomes
// 'it'\''s'.
inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// A scratch directory per test, removed afterwards.
struct Scratch {
  // Can be made only while a test runs, since current_test_info() is null outside one. The process
  // id in the name keeps test processes running side by side apart.
  Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("kelpo-e2e-") + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    // Names of parameterized suites and tests contain slashes, as in Scripts/BadScriptTest, which
    // would otherwise split the name into nested folders.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path = fs::temp_directory_path() / name;
    // Clears what a killed run may have left under the same name, so that no old trace or shot is
    // taken for a new one.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
  // Not copyable, because the destructor of either copy would remove the directory the other still
  // uses.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // A copy of the run directory's data, to change for one test.
  fs::path data_copy() const {
    // Copies just the three data folders, and skips one the run directory lacks. Call it once per
    // scratch directory: fs::copy reports an error for a file that is already there.
    const fs::path data = path / "data";
    fs::create_directories(data);
    for (const char* dir : {"tiles", "palettes", "ind"}) {
      if (fs::exists(run_dir() / dir)) fs::copy(run_dir() / dir, data / dir, fs::copy_options::recursive);
    }
    return data;
  }

  fs::path path;
};

struct Outcome {
  // Stays -1 when the command did not end by a normal exit.
  int status = -1;
  // Filled by run_kelpo; after run_kelpo_raw it is empty unless the test sets it.
  std::string trace;
  std::string out;
  std::string err;

  // The trace's events without their ticks.
  std::vector<std::string> events() const {
    std::vector<std::string> list;
    std::istringstream in(trace);
    // Drops everything up to the first space, so "12 menu" gives "menu". In a line without a
    // space, find returns npos, and npos + 1 wraps to 0, which keeps the whole line.
    for (std::string line; std::getline(in, line);) list.push_back(line.substr(line.find(' ') + 1));
    return list;
  }
  // Compares whole events, so "stage n=1" does not match "stage n=1 x=300 y=140".
  bool has(const std::string& event) const {
    for (const std::string& e : events()) {
      if (e == event) return true;
    }
    return false;
  }
};

// kelpo with these arguments, as they are; env_prefix ("env -u DISPLAY") goes before it.
inline Outcome run_kelpo_raw(const Scratch& scratch, const std::vector<std::string>& args,
                             const std::string& env_prefix = "", const fs::path& program = run_dir() / "kelpo") {
  // The prefix is left unquoted so that the shell splits it into words and assignments; the
  // program and each argument are quoted to arrive unchanged.
  std::string command = env_prefix + " " + shell_quoted(program.string());
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  const fs::path out = scratch.path / "stdout.txt";
  const fs::path err = scratch.path / "stderr.txt";
  // Standard input is /dev/null, so nothing can wait for a terminal. The two output files are
  // overwritten by the next run in the same directory.
  command += " >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  Outcome run;
  // system() returns a wait status and not the exit code: on Linux an exit with 2 arrives as 512.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_text(out);
  run.err = read_text(err);
  return run;
}

// kelpo --headless with a script, its trace in the scratch directory and shots beside it.
inline Outcome run_kelpo(const Scratch& scratch, const std::string& script, std::vector<std::string> more = {}) {
  // Expected messages name script.txt, so renaming it here breaks tests that look for
  // "script.txt:1:".
  const fs::path script_file = scratch.path / "script.txt";
  const fs::path trace_file = scratch.path / "trace.txt";
  write_text(script_file, script);
  std::vector<std::string> args{"--headless", "--script", script_file.string(), "--trace", trace_file.string(),
                                "--shots", scratch.path.string()};
  // The run directory is passed only when the test brings no --data of its own. The test's
  // arguments go in last.
  bool has_data = false;
  for (const std::string& arg : more) has_data = has_data || arg == "--data";
  if (!has_data) {
    args.push_back("--data");
    args.push_back(run_dir().string());
  }
  args.insert(args.end(), more.begin(), more.end());
  Outcome run = run_kelpo_raw(scratch, args);
  run.trace = read_text(trace_file);
  return run;
}

// A decoded PNG shot, 0xRRGGBB per pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // Rows follow one another from the top, and nothing checks the range, so a test should assert
  // the picture's size before it asks for pixels.
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// On failure the test is marked as failed and an empty picture returned; the caller goes on and
// has to stop itself, which an ASSERT on the width does.
inline Picture read_png(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (png_image_begin_read_from_file(&image, file.string().c_str()) == 0) {
    ADD_FAILURE() << "cannot read " << file << ": " << image.message;
    return picture;
  }
  // Must be set between the two calls: the first reads the header, the second converts to this
  // format. PNG_IMAGE_SIZE depends on it too, here three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which the loop below relies on.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "cannot decode " << file << ": " << image.message;
    return picture;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    // Red goes in the highest byte: AA 00 00 gives 0xAA0000.
    picture.pixels.push_back(static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
  }
  return picture;
}

}  // namespace kelpo::e2e
