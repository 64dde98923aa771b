// Files that are not what a program expects, given to every program that
// reads or writes one: a FIFO, a folder, a device, a file far too large, a
// link planted by another user, a link to nothing. Each is refused at once
// with one line naming it (a hang here is stopped by the run's timeout and
// fails the status), and nothing is written through a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "e2e/e2e_run.h"

namespace kelpo::e2e {
namespace {

struct Program {
  const char* name;
  const char* program;            // in the run directory
  std::vector<std::string> args;  // {file}: the hostile file; {dir}: the scratch folder; {run}: the run directory
};

struct Hostile {
  const char* name;
  std::string file;  // in the scratch folder, or absolute
  std::string says;  // in the one line; {file} as in the arguments
};

struct Case {
  Program program;
  Hostile hostile;
  int status;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.program.name << " " << c.hostile.name; }

std::string filled(std::string text, const Scratch& scratch, const std::string& file) {
  const std::pair<const char*, std::string> marks[] = {
      {"{file}", file}, {"{dir}", scratch.path.string()}, {"{run}", run_dir().string()}};
  for (const auto& [mark, value] : marks) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, std::string(mark).size(), value);
  }
  return text;
}

constexpr uid_t stranger = 54321;

// The hostile files, made once per case.
void make_hostile_files(const Scratch& scratch) {
  ASSERT_EQ(::mkfifo((scratch.path / "fifo").c_str(), 0600), 0);
  fs::create_directories(scratch.path / "folder");
  std::ofstream(scratch.path / "huge").close();
  fs::resize_file(scratch.path / "huge", std::uintmax_t{100} << 20);  // sparse: past every limit, taking no room
  write_text(scratch.path / "mine.txt", "mine\n");
  fs::create_symlink(scratch.path / "mine.txt", scratch.path / "planted");
  ASSERT_EQ(::lchown((scratch.path / "planted").c_str(), stranger, stranger), 0) << "tests run as root";
  fs::create_directories(scratch.path / "elsewhere");
  fs::create_symlink(scratch.path / "elsewhere" / "passwd", scratch.path / "dangling");
}

class HostileFileTest : public ::testing::TestWithParam<Case> {};

TEST_P(HostileFileTest, IsRefusedAtOnceInOneLineNamingIt) {
  Scratch scratch;
  make_hostile_files(scratch);
  const Case& c = GetParam();
  const std::string file = c.hostile.file[0] == '/' ? c.hostile.file : (scratch.path / c.hostile.file).string();
  std::vector<std::string> args;
  for (const std::string& arg : c.program.args) args.push_back(filled(arg, scratch, file));
  // The window's lines get past the display check and keep out of the player's files; the
  // timeout only stops a run that hangs.
  const std::string env = "timeout 20 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" +
                          shell_quoted(scratch.path.string()) + " XDG_STATE_HOME=" + shell_quoted(scratch.path.string());
  const Outcome run = run_kelpo_raw(scratch, args, env, run_dir() / c.program.program);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  const std::string says = filled(c.hostile.says, scratch, file);
  EXPECT_NE(run.err.find(says), std::string::npos) << "wanted '" << says << "' in: " << run.err;
  EXPECT_EQ(run.err.rfind(std::string(c.program.program) + ": ", 0), 0U) << run.err;
  // Nothing written through a link.
  EXPECT_EQ(read_text(scratch.path / "mine.txt"), "mine\n");
  EXPECT_TRUE(fs::is_empty(scratch.path / "elsewhere"));
}

const std::string palette = "{run}/palettes/kelpo.pal";
const std::string image = "{run}/tiles/olim.bsv";
const std::string stages = "{run}/ind/kelpo.stg";

const std::vector<Program> readers = {
    {"script", "kelpo", {"--headless", "--script", "{file}"}},
    {"replay", "kelpo", {"--replay", "{file}"}},
    {"stages", "kelpo", {"--headless", "--stages", "{file}"}},
    {"config", "kelpo", {"--headless", "--config", "{file}"}},
    {"to_png", "kelpo-img", {"to-png", "{file}", "{dir}/out.png", "--palette", palette}},
    {"from_png", "kelpo-img", {"from-png", "{file}", "{dir}/out.bsv", "--palette", palette}},
    {"mirror", "kelpo-img", {"mirror", "{file}", "{dir}/out.bsv"}},
    {"palette", "kelpo-img", {"to-png", image, "{dir}/out.png", "--palette", "{file}"}},
    {"check", "kelpo-stage", {"check", "{file}"}},
    {"curve", "kelpo-stage", {"curve", "{file}"}},
    {"solve", "kelpo-stage", {"solve", "{file}"}},
    {"render", "kelpo-stage", {"render", "{file}", "--stage", "1", "{dir}/out.png"}},
};

const std::vector<Hostile> hostile_inputs = {
    {"fifo", "fifo", "'{file}': a FIFO, not a file"},
    {"folder", "folder", "'{file}': a folder, not a file"},
    {"device", "/dev/zero", "'/dev/zero': a device, not a file"},
    {"over_the_limit", "huge", "'{file}': larger than "},
};

const std::vector<Program> writers = {
    {"trace", "kelpo", {"--headless", "--data", "{run}", "--trace", "{file}", "--until", "10"}},
    {"recording", "kelpo", {"--headless", "--data", "{run}", "--record", "{file}", "--until", "10"}},
    {"png", "kelpo-img", {"to-png", image, "{file}", "--palette", palette}},
    {"image", "kelpo-img", {"mirror", image, "{file}"}},
    {"solve_script", "kelpo-stage", {"solve", stages, "--stage", "1", "--script", "{file}"}},
    {"render", "kelpo-stage", {"render", stages, "--stage", "1", "{file}"}},
};

const std::vector<Hostile> hostile_outputs = {
    {"another_users_link", "planted", "cannot write {file}: a link owned by another user; not written through"},
    {"dangling_link", "dangling", "cannot write {file}: a link to nothing ("},
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Program& program : readers) {
    for (const Hostile& hostile : hostile_inputs) all.push_back({program, hostile, 2});
  }
  for (const Program& program : writers) {
    for (const Hostile& hostile : hostile_outputs) all.push_back({program, hostile, 1});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::ValuesIn(cases()), [](const auto& info) {
  return std::string(info.param.program.name) + "_" + info.param.hostile.name;
});

// A file name with control bytes and of 1,000 characters, in every program's
// message: escaped, and cut after 200 characters.
TEST(HostileName, IsEscapedAndCutInEveryProgramsMessage) {
  Scratch scratch;
  const std::string name = (scratch.path / ("\x1b]0;owned\x07" + std::string(1000, 'n'))).string();
  const std::vector<std::pair<const char*, std::vector<std::string>>> runs = {
      {"kelpo", {"--headless", "--stages", name}},
      {"kelpo", {"--headless", "--data", name, "--until", "1"}},
      {"kelpo", {"--headless", "--script", name}},
      {"kelpo", {"--headless", "--data", run_dir().string(), "--trace", name + "/trace.txt", "--until", "1"}},
      {"kelpo-img", {"to-png", name, (scratch.path / "o.png").string(), "--palette", name}},
      {"kelpo-img", {"from-png", (scratch.path / "none.png").string(), name + ".bsv", "--data", name}},
      {"kelpo-stage", {"check", name}},
      {"kelpo-stage", {"render", name, "--stage", "1", name + ".png"}},
  };
  for (const auto& [program, args] : runs) {
    const Outcome run = run_kelpo_raw(scratch, args, "timeout 20", run_dir() / program);
    const std::string first_line = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(run.status, 0) << program << " " << args[1];
    EXPECT_EQ(first_line.find('\x1b'), std::string::npos) << program << " " << args[1] << ": " << first_line;
    EXPECT_NE(first_line.find("\\x1b]0;owned\\x07"), std::string::npos) << program << " " << args[1] << ": " << first_line;
    EXPECT_EQ(first_line.find(std::string(200, 'n')), std::string::npos) << program << " " << args[1] << ": " << first_line;
    EXPECT_NE(first_line.find("…"), std::string::npos) << program << " " << args[1] << ": " << first_line;
  }
}

}  // namespace
}  // namespace kelpo::e2e
