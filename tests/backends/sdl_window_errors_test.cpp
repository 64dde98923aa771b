// The window's errors as the program sees them: a failure of the program's
// own side comes back as the very error it threw, one the window handles
// itself does not come back at all, and no display is NoDisplay.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "backends/sdl/backend_sdl.h"
#include "platform/platform.h"
#include "platform/stream_sink.h"
#include "script/script.h"

namespace kelpo {
namespace {

// Checks which failures leave the backend as exceptions and which stay inside it. The fixture
// opens a window whose screenshots cannot be saved and holds a recorder whose stream is already
// broken. push queues an event without pumping, so each test makes the call that may throw inside
// its own try or EXPECT_NO_THROW. The last test needs no fixture: it changes the environment so
// that no display can be found.
SDL_Event key_down(SDL_Keycode sym, SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = scancode;
  return event;
}

class WindowErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    folder = std::filesystem::temp_directory_path() /
             ("kelpo-window-errors-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
              "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    WindowOptions options;
    options.scale = 1;
    // A file where the screenshots' folder should be: no screenshot can be saved.
    options.screenshot_dir = folder / "not-a-folder";
    std::ofstream(options.screenshot_dir) << "a file";
    backend = make_window_backend(options);
    pc = std::make_unique<Platform>(*backend);
    // A stream with badbit set refuses output, so what the recorder writes through broken_sink
    // fails without a full disk or a closed file.
    broken.setstate(std::ios::badbit);
  }
  void TearDown() override {
    // The Platform goes before the backend it was built on.
    pc.reset();
    backend.reset();
    std::filesystem::remove_all(folder);
  }
  // The backend reads the host queue only every few milliseconds.
  void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::filesystem::path folder;
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Platform> pc;
  std::ostringstream broken;  // a recording that cannot be written
  // Refers to broken, and broken_recorder refers to this, so the three must stay declared in this
  // order.
  StreamSink broken_sink{broken};
  ScriptRecorder broken_recorder{broken_sink};
};

TEST_F(WindowErrors, ARecordingThatFailsStopsTheRunWithItsOwnErrorWhateverTheWindowWasDoing) {
  SDL_Event close{};
  close.type = SDL_QUIT;
  const struct {
    const char* name;
    SDL_Event event;
  } cases[] = {
      {"a key typed", key_down(SDLK_a, SDL_SCANCODE_A)},
      {"the window closed", close},
  };
  for (const auto& c : cases) {
    // Connected in the test and not in SetUp, so the other tests of this fixture run without the
    // broken recorder.
    pc->record_out = &broken_recorder;
    push(c.event);
    try {
      backend->pump(*pc);
      ADD_FAILURE() << c.name << ": the run went on";
    } catch (const OutputError& error) {
      // rfind from position 0 can match just at the start, so this asks whether the message begins
      // with those words.
      EXPECT_EQ(std::string(error.what()).rfind("cannot write the recording: ", 0), 0U) << c.name << ": " << error.what();
    } catch (const ProgramEnd&) {
      // For a closed window both errors are possible, and the recording's must win over the
      // ordinary end.
      ADD_FAILURE() << c.name << ": the recording's failure was lost";
    }
    // An exception can leave events unread, and they must not reach the next case.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

TEST_F(WindowErrors, ClosingTheWindowEndsTheRunOnceItsQuitIsRecorded) {
  std::ostringstream recording;
  StreamSink sink{recording};
  ScriptRecorder recorder{sink};
  pc->record_out = &recorder;
  SDL_Event close{};
  close.type = SDL_QUIT;
  push(close);
  try {
    // Asks for a rest of 60 seconds, which the waiting close has to cut short.
    backend->idle_until(*pc, backend->now_ns() + 60'000'000'000, IdleReason::Tick);
    ADD_FAILURE() << "the run went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  // recorder is a local and dies with this function, while pc lives until TearDown, so the pointer
  // must not stay behind.
  pc->record_out = nullptr;
  EXPECT_NE(recording.str().find("quit"), std::string::npos) << recording.str();
}

TEST_F(WindowErrors, AScreenshotThatFailsIsTheWindowsOwnAndThePlayGoesOn) {
  set_screen_mode(*pc, ScreenMode::Graphics320x200);
  // F12 fails here because a plain file stands where the folder should be.
  push(key_down(SDLK_F12, SDL_SCANCODE_F12));
  EXPECT_NO_THROW(backend->pump(*pc));
  push(key_down(SDLK_b, SDL_SCANCODE_B));
  EXPECT_NO_THROW(backend->pump(*pc)) << "nothing of the screenshot's failure is left to come back";
  EXPECT_EQ(read_key(*pc), "b");
  // One key was typed, so F12 has left none for the game.
  EXPECT_EQ(read_key(*pc), "");
}

// The environment a window opens in, set for one test and put back after it.
class Environment {
 public:
  // A null value removes the variable. The old value is copied into a string at once, since
  // getenv's pointer may not survive the change.
  void set(const char* name, const char* value) {
    const char* before = std::getenv(name);
    before_.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    // Undone newest first, so a name set twice ends with its first value: set to 2 and then 3 over
    // 1, it goes back to 2 and then to 1.
    for (auto it = before_.rbegin(); it != before_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

TEST(WindowWithoutDisplay, IsNoDisplayNamingTheDisplayThatDoesNotAnswer) {
  const std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / ("kelpo-no-display-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);  // no Wayland socket in it
  Environment environment;
  // The fixtures set this to dummy, which needs no display and would let the window open.
  environment.set("SDL_VIDEODRIVER", nullptr);
  environment.set("WAYLAND_DISPLAY", nullptr);
  environment.set("XDG_RUNTIME_DIR", runtime.c_str());
  environment.set("DISPLAY", ":87");
  try {
    make_window_backend(WindowOptions{});
    ADD_FAILURE() << "a window opened without a display";
  } catch (const NoDisplay& error) {
    // The message must name the value of DISPLAY, so that the player can see which display was
    // tried.
    EXPECT_STREQ(error.what(), "cannot open the display :87: no X server answers");
  }
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace kelpo
