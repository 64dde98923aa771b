// The real window module file, loaded as kelpo loads it and called through
// its C interface only: what it gives back is a status, never an exception.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/window_abi.h"

extern "C" kelpo_window_status sdl_module_black_screen(void* context, kelpo_window_screen* out);

namespace {

const kelpo_window_module& the_module() {
  // Loaded once and kept: the handle is never closed, so the table of calls stays valid for every
  // test. A failed load is kept as well, and each later call throws below instead of trying again.
  static const kelpo_window_module* module = [] {
    void* handle = dlopen(KELPO_WINDOW_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) ADD_FAILURE() << dlerror();
    auto* entry =
        handle != nullptr ? reinterpret_cast<kelpo_window_entry_function*>(dlsym(handle, KELPO_WINDOW_ENTRY_SYMBOL)) : nullptr;
    return entry != nullptr ? entry(KELPO_WINDOW_ABI_VERSION) : nullptr;
  }();
  if (module == nullptr) throw std::runtime_error("no window module at " KELPO_WINDOW_MODULE_PATH);
  return *module;
}

// The text comes as a pointer and a length, so no terminating zero is relied on. It is copied into
// a string at once; a null pointer gives an empty one.
std::string message(const kelpo_window_status& status) {
  return status.message.data != nullptr ? std::string(status.message.data, status.message.length) : std::string();
}

// What the module told the host, and how the host answers its keys.
struct Host {
  std::vector<kelpo_window_key> typed;
  int quits = 0;
  std::optional<kelpo_window_status> key_answer;  // none: OK
};

kelpo_window_status ok() { return {KELPO_WINDOW_OK, 0, 0, {nullptr, 0}}; }

// The lambdas capture nothing, which lets them become plain C function pointers; their state
// travels through context instead. That is the caller's Host, which must therefore outlive the
// window.
kelpo_window_host host_calls(Host& host) {
  kelpo_window_host calls{};
  calls.context = &host;
  calls.screen = sdl_module_black_screen;
  calls.key = [](void* context, std::int32_t action, kelpo_window_key key) {
    Host& h = *static_cast<Host*>(context);
    // Only typed keys are noted, but every action gets the same answer, so a failure set in
    // key_answer applies to the others too.
    if (action == KELPO_WINDOW_TYPE) h.typed.push_back(key);
    return h.key_answer.value_or(ok());
  };
  calls.record_quit = [](void* context) {
    ++static_cast<Host*>(context)->quits;
    return ok();
  };
  calls.play = [](void*, kelpo_window_play*) { return ok(); };
  calls.pick = [](void*, std::int32_t) { return ok(); };
  calls.save_screenshot = [](void*, kelpo_window_text*) { return ok(); };
  return calls;
}

// The environment a window opens in, set for one test and put back after it.
class Environment {
 public:
  void set(const char* name, const char* value) {
    // The old value has to be saved before it is changed. A null value asks for the variable to be
    // removed.
    remember(name);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : before_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void remember(const char* name) {
    const char* value = std::getenv(name);
    // Copied, because the pointer from getenv may not survive the next setenv. An unset variable
    // is kept apart from an empty one, so the destructor can unset it again.
    before_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

TEST(WindowModule, SpeaksOnlyItsOwnVersionOfTheCalls) {
  void* handle = dlopen(KELPO_WINDOW_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto* entry = reinterpret_cast<kelpo_window_entry_function*>(dlsym(handle, KELPO_WINDOW_ENTRY_SYMBOL));
  ASSERT_NE(entry, nullptr);
  const kelpo_window_module* module = entry(KELPO_WINDOW_ABI_VERSION);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->abi_version, KELPO_WINDOW_ABI_VERSION);
  // A version the module does not speak gets null instead of a table whose layout the caller would
  // misread.
  EXPECT_EQ(entry(KELPO_WINDOW_ABI_VERSION + 1), nullptr);
  EXPECT_EQ(entry(0), nullptr);
}

TEST(WindowModule, NoDisplayComesBackAsItsStatusWithTheDisplaysName) {
  const std::filesystem::path runtime = std::filesystem::temp_directory_path() / ("kelpo-module-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);  // no Wayland socket in it
  Environment environment;
  // With no driver named SDL looks for a display itself. Wayland is ruled out by the unset name
  // and the empty runtime folder, which leaves the X display set below.
  environment.set("SDL_VIDEODRIVER", nullptr);
  environment.set("WAYLAND_DISPLAY", nullptr);
  environment.set("XDG_RUNTIME_DIR", runtime.c_str());
  environment.set("DISPLAY", ":87");
  Host host;
  const kelpo_window_host calls = host_calls(host);
  const kelpo_window_options options{};
  kelpo_window* window = reinterpret_cast<kelpo_window*>(&host);  // any pointer: make leaves null on failure
  const kelpo_window_status status = the_module().make(&options, &calls, &window);
  EXPECT_EQ(status.code, KELPO_WINDOW_NO_DISPLAY);
  EXPECT_EQ(message(status), "cannot open the display :87: no X server answers");
  EXPECT_EQ(window, nullptr);
  std::filesystem::remove_all(runtime);
}

TEST(WindowModule, BadRequestsAreFailuresWithTheirReason) {
  Environment environment;
  environment.set("SDL_VIDEODRIVER", "dummy");
  Host host;
  const kelpo_window_host calls = host_calls(host);
  kelpo_window_host missing = calls;
  // One null callback is enough to refuse the whole table, with the same message as for missing
  // options.
  missing.key = nullptr;
  kelpo_window_options bad_scaling{};
  bad_scaling.scaling = 7;
  // The first field is the kind of line, and 9 is none the module knows. The number comes back in
  // the message, as the 7 does for the scaling.
  const kelpo_window_replay_event bad_line{9, 1, 1, 0.0, {'x', 0}};
  kelpo_window_options bad_replay{};
  bad_replay.replay = &bad_line;
  bad_replay.replay_count = 1;
  const kelpo_window_options fine{};
  const struct {
    const char* name;
    const kelpo_window_options* options;
    const kelpo_window_host* host;
    const char* why;
  } cases[] = {
      {"no options", nullptr, &calls, "the window was asked for without its options or its host's calls"},
      {"a callback missing", &fine, &missing, "the window was asked for without its options or its host's calls"},
      {"unknown scaling", &bad_scaling, &calls, "unknown scaling 7"},
      {"unknown replay line", &bad_replay, &calls, "a replay line of unknown kind 9"},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a window made by one case cannot hide behind the next.
    kelpo_window* window = nullptr;
    const kelpo_window_status status = the_module().make(c.options, c.host, &window);
    EXPECT_EQ(status.code, KELPO_WINDOW_FAILED) << c.name;
    EXPECT_EQ(message(status), c.why) << c.name;
    EXPECT_EQ(window, nullptr) << c.name;
  }
  // Even a call without a window answers with a status.
  const kelpo_window_status no_window = the_module().pump(nullptr);
  EXPECT_EQ(no_window.code, KELPO_WINDOW_FAILED);
  EXPECT_EQ(message(no_window), "no window");
}

// A window of the real module under SDL's invisible driver.
class ModuleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    environment.set("SDL_VIDEODRIVER", "dummy");
    environment.set("SDL_AUDIODRIVER", "dummy");
    calls = host_calls(host);
    options.scale = 1;
    // The options only point at the replay lines and the host's calls, so all of these are members
    // of the fixture and still exist when TearDown destroys the window.
    options.replay = replay.data();
    options.replay_count = replay.size();
    const kelpo_window_status status = the_module().make(&options, &calls, &window);
    ASSERT_EQ(status.code, KELPO_WINDOW_OK) << message(status);
  }
  void TearDown() override {
    kelpo_window_end end{};
    EXPECT_EQ(the_module().destroy(window, &end).code, KELPO_WINDOW_OK);
  }

  Environment environment;
  Host host;
  kelpo_window_host calls{};
  // A single line, an 'x' due at keyboard read 2.
  std::vector<kelpo_window_replay_event> replay{{KELPO_WINDOW_REPLAY_KEY, 1, 2, 0.0, {'x', 0}}};
  kelpo_window_options options{};
  kelpo_window* window = nullptr;
};

TEST_F(ModuleWindow, AHostsFailureTravelsBackWithItsMessageAndCode) {
  // Nothing is due at read 1, so the host is not asked and the read succeeds.
  EXPECT_EQ(the_module().keyboard_read(window, 1).code, KELPO_WINDOW_OK);
  const std::string why = "cannot write the recording: No space left on device";
  // The status points into the string above, which has to stay alive until the answer has been
  // read.
  host.key_answer = kelpo_window_status{KELPO_WINDOW_FAILED, 0, 11, {why.data(), why.size()}};
  const kelpo_window_status status = the_module().keyboard_read(window, 2);
  // The host's plain failure comes back under a code of its own, which tells it from a failure of
  // the module. The error number 11 and the message pass through unchanged.
  EXPECT_EQ(status.code, KELPO_WINDOW_HOST_FAILED);
  EXPECT_EQ(status.error_code, 11);
  EXPECT_EQ(message(status), why);
  ASSERT_EQ(host.typed.size(), 1U) << "the replay's key went to the host";
  EXPECT_EQ(host.typed[0].ascii, 'x');
}

TEST_F(ModuleWindow, ClosingTheWindowIsTheEndStatusOnceTheQuitIsRecorded) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  std::int64_t now = 0;
  ASSERT_EQ(the_module().now_ns(window, &now).code, KELPO_WINDOW_OK);
  // The deadline is a minute away, so coming back with the end status means that the waiting quit
  // cut the rest short.
  const kelpo_window_status status =
      the_module().idle_until(window, now + 60'000'000'000, KELPO_WINDOW_IDLE_TICK, 0, 0);
  EXPECT_EQ(status.code, KELPO_WINDOW_END);
  EXPECT_EQ(status.exit_status, 0);
  // The host is told of the quit exactly once, which lets a recording hold it before the program
  // ends.
  EXPECT_EQ(host.quits, 1);
}

}  // namespace
