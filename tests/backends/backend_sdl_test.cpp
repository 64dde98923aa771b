// The window backend under SDL's dummy video driver: host events go in
// through SDL's own queue, the emulated keyboard is read as the game reads it.
#include "backends/sdl/backend_sdl.h"
#include "backends/sdl/note.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "platform/platform.h"

namespace kelpo {
namespace {

// Runs the window backend from the host's side and checks what reaches the game and what the
// window does itself. The helpers build SDL events by hand, a fixture opens a backend with a
// Platform on it, and deliver pushes events and pumps. Tests then read keys with read_key or look
// at pc->keyboard, the title, the window's pixels, saved PNG files or a callback. Derived fixtures
// vary the window through window_options, which SetUp calls before it makes the backend. Titles,
// cards and notes are also tested as plain functions, without a window.
SDL_Event key_event(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}

// The pad number is made up, as the tests open no controller: the mapping has to work from the
// button alone.
SDL_Event button_event(Uint32 type, SDL_JoystickID pad, SDL_GameControllerButton button) {
  SDL_Event event{};
  event.type = type;
  event.cbutton.which = pad;
  event.cbutton.button = static_cast<Uint8>(button);
  event.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return event;
}

// windowID stays 0 from the zeroed event, which is no real window's id, so a test that pushes this
// relies on the kind of event and not on the window it names.
SDL_Event window_event(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

// Gives a test one window and an empty screenshot folder of its own. The window is opened in SetUp
// and not in a constructor, because a virtual call from the base constructor would not reach a
// derived fixture's window_options.
class WindowBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already named in the environment; dummy is what a run gets when
    // none is set.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Test name and process id keep tests running at the same time out of each other's folder. A
    // parameterized test's name holds a slash, as in HostKeyReachesTheGameAsThePcKey/Up, so its
    // path is one level deeper and needs create_directories rather than create_directory.
    shots = std::filesystem::temp_directory_path() /
            ("kelpo-window-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(::getpid()));
    // Files left from an earlier run would shift the screenshot numbers the tests expect, as F12
    // takes the first free one.
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    WindowOptions options = window_options();
    // Scale and folder are set after window_options returns, so a value an override gives them is
    // replaced here.
    options.scale = 1;
    options.screenshot_dir = shots;
    backend = make_window_backend(options);
    pc = std::make_unique<Platform>(*backend);
  }
  // What a test's window is opened with, beyond its size and screenshot folder.
  virtual WindowOptions window_options() { return {}; }

  void TearDown() override {
    // The Platform was built on *backend, so it has to go before the backend does.
    pc.reset();
    backend.reset();
    std::filesystem::remove_all(shots);
  }

  // Hands the events to SDL's queue and lets the backend read them; the
  // backend reads the host queue only every few milliseconds.
  void deliver(const std::vector<SDL_Event>& events) {
    // SDL_PushEvent wants a pointer to a non-const event, hence the loop's copy. A failed ASSERT
    // leaves deliver before the pump, but does not end the calling test.
    for (SDL_Event event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend->pump(*pc);
  }

  // Reads until read_key gives an empty string, its answer when no key waits, so the queue is
  // drained afterwards. That last empty read counts in pc->keyboard_reads as well.
  std::vector<std::string> pending_keys() {
    std::vector<std::string> keys;
    for (std::string key = read_key(*pc); !key.empty(); key = read_key(*pc)) keys.push_back(key);
    return keys;
  }

  std::filesystem::path shots;
  // Declared before pc, so that even without TearDown the members would be destroyed in the right
  // order, pc first.
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Platform> pc;
};

// One host key and what it should become. The same mod goes into the press and the release.
struct KeyCase {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  std::string expected;  // what read_key gives; empty: the game sees nothing
};

// Named by its case in test listings.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeyMapping : public WindowBackendTest, public ::testing::WithParamInterface<KeyCase> {};

// Press and release arrive in one pump, before the game reads anything, so a key already up again
// must still be waiting to be read. Comparing the whole list also catches a key typed twice, once
// for each event.
TEST_P(KeyMapping, HostKeyReachesTheGameAsThePcKey) {
  const KeyCase& c = GetParam();
  deliver({key_event(SDL_KEYDOWN, c.sym, c.scancode, c.mod), key_event(SDL_KEYUP, c.sym, c.scancode, c.mod)});
  const std::vector<std::string> keys = pending_keys();
  if (c.expected.empty()) {
    EXPECT_TRUE(keys.empty());
  } else {
    EXPECT_EQ(keys, std::vector<std::string>{c.expected});
  }
}

// Several rows differ by the modifier alone. Caps Lock with q gives Q, but Caps Lock and Shift
// cancel out and give q. Keypad 8 is the up arrow without Num Lock and the digit 8 with it. Return
// is Enter, yet with Alt held it must not reach the game. The lambda makes each name the test's
// suffix, so names must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMapping,
    ::testing::Values(KeyCase{"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, up_key_string},
                      KeyCase{"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, down_key_string},
                      KeyCase{"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, left_key_string},
                      KeyCase{"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, right_key_string},
                      KeyCase{"Return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, enter_key_string},
                      KeyCase{"KeypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, enter_key_string},
                      KeyCase{"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, escape_key_string},
                      KeyCase{"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, " "},
                      KeyCase{"Letter", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a"},
                      KeyCase{"ShiftedLetter", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A"},
                      KeyCase{"CapsLockLetter", SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS, "Q"},
                      KeyCase{"CapsLockAndShift", SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS | KMOD_RSHIFT, "q"},
                      KeyCase{"Digit", SDLK_7, SDL_SCANCODE_7, KMOD_NONE, "7"},
                      KeyCase{"ShiftedDigit", SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT, "!"},
                      KeyCase{"Punctuation", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_NONE, "/"},
                      KeyCase{"KeypadArrow", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, up_key_string},
                      KeyCase{"KeypadDigit", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, "8"},
                      KeyCase{"ControlChord", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, ""},
                      KeyCase{"FunctionKey", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, ""},
                      KeyCase{"AltEnterIsTheWindows", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, ""},
                      KeyCase{"F11IsTheWindows", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The second and third presses carry repeat 1, SDL's mark for a key the host repeats. Three events
// must give one key, and since no release follows, that key is still held at the end.
TEST_F(WindowBackendTest, HostAutoRepeatIsIgnored) {
  deliver({key_event(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT),
           key_event(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, 1),
           key_event(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, 1)});
  EXPECT_EQ(pending_keys(), std::vector<std::string>{right_key_string});
  EXPECT_EQ(pc->keyboard.held.size(), 1U);
}

TEST_F(WindowBackendTest, KeyGoesUpAsTheKeyItWentDownAs) {
  // Shift let go before the letter: the held 'A' must still be released.
  deliver({key_event(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT)});
  // ASSERT, because the release below proves nothing unless the press was held first.
  ASSERT_EQ(pc->keyboard.held.size(), 1U);
  // Translated afresh, this release would be a lower-case 'a' and match no held key. The backend
  // has to go by what the press became, or 'A' would stay held and go on repeating.
  deliver({key_event(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE)});
  EXPECT_TRUE(pc->keyboard.held.empty());
  EXPECT_FALSE(pc->keyboard.repeating.has_value());
  EXPECT_EQ(pending_keys(), std::vector<std::string>{"A"});
}

// No release events are pushed, since a window without focus would not be sent them: losing focus
// must itself empty the list. One held key comes from the keyboard and one from the gamepad, so
// both sources have to be let go, and the repeat with them.
TEST_F(WindowBackendTest, LosingFocusLetsGoOfHeldKeys) {
  deliver({key_event(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT),
           button_event(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_DPAD_UP)});
  ASSERT_EQ(pc->keyboard.held.size(), 2U);
  deliver({window_event(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_TRUE(pc->keyboard.held.empty());
  EXPECT_FALSE(pc->keyboard.repeating.has_value());
}

// A button and the key it types; expected is empty for a button that types nothing.
struct ButtonCase {
  const char* name;
  SDL_GameControllerButton button;
  std::string expected;
};

// Named by its case in test listings.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class GamepadMapping : public WindowBackendTest, public ::testing::WithParamInterface<ButtonCase> {};

// Press and release are pumped apart, unlike in the key test, so that the button can be seen held
// in between. A button without a key skips that check but must still leave nothing held and
// nothing to read.
TEST_P(GamepadMapping, ButtonReachesTheGameAsAKey) {
  const ButtonCase& c = GetParam();
  deliver({button_event(SDL_CONTROLLERBUTTONDOWN, 7, c.button)});
  if (!c.expected.empty()) {
    EXPECT_EQ(pc->keyboard.held.size(), 1U);
  }
  deliver({button_event(SDL_CONTROLLERBUTTONUP, 7, c.button)});
  EXPECT_TRUE(pc->keyboard.held.empty());
  const std::vector<std::string> keys = pending_keys();
  if (c.expected.empty()) {
    EXPECT_TRUE(keys.empty());
  } else {
    EXPECT_EQ(keys, std::vector<std::string>{c.expected});
  }
}

// A and Start both give Enter, B and Back both give Escape; the left shoulder is the button
// without a key.
INSTANTIATE_TEST_SUITE_P(
    Buttons, GamepadMapping,
    ::testing::Values(ButtonCase{"DpadUp", SDL_CONTROLLER_BUTTON_DPAD_UP, up_key_string},
                      ButtonCase{"DpadDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN, down_key_string},
                      ButtonCase{"DpadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT, left_key_string},
                      ButtonCase{"DpadRight", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, right_key_string},
                      ButtonCase{"A", SDL_CONTROLLER_BUTTON_A, enter_key_string},
                      ButtonCase{"Start", SDL_CONTROLLER_BUTTON_START, enter_key_string},
                      ButtonCase{"B", SDL_CONTROLLER_BUTTON_B, escape_key_string},
                      ButtonCase{"Back", SDL_CONTROLLER_BUTTON_BACK, escape_key_string},
                      ButtonCase{"Shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(WindowBackendTest, ClosingTheWindowEndsTheProgramAtOnce) {
  // The host can ask for the end in two ways, by closing the window or by SDL_QUIT. Both go to the
  // same backend, so the first ProgramEnd must not keep the second from being thrown. Nothing is
  // pumped here: the wait has to read the host queue by itself.
  for (SDL_Event close : {window_event(SDL_WINDOWEVENT_CLOSE), SDL_Event{SDL_QUIT}}) {
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    try {
      // Whatever the program is doing: here, waiting for a tick.
      wait_ticks(*pc, 2.0F);
      ADD_FAILURE() << "the program went on after the window closed";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
    }
  }
}

// Reads the size from the PNG header: 8 bytes of signature, 4 of length and 4 of chunk type put
// the width at byte 16 and the height at byte 20, both big-endian. A file that cannot be read
// leaves the buffer zeroed and gives 0 x 0, which matches no expected size.
std::pair<int, int> png_size(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), 24);
  auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
  return {be32(16), be32(20)};
}

TEST_F(WindowBackendTest, F12SavesTheScreenAsShownUnderTheFirstFreeNumber) {
  // Takes number 001, so the two shots below must become 002 and 003 and leave this file alone.
  std::ofstream(shots / "kelpo-001.png") << "taken before";
  const SDL_Event f12[] = {key_event(SDL_KEYDOWN, SDLK_F12, SDL_SCANCODE_F12),
                           key_event(SDL_KEYUP, SDLK_F12, SDL_SCANCODE_F12)};
  // This first shot is of the text screen the Platform starts with: 720 x 400 pixels, times 3 and
  // 4, make 2160 x 1600. The second, after the mode change, is 320 x 200 times 5 and 6, or 1600 x
  // 1200. Neither depends on the window's scale of 1.
  deliver({f12[0], f12[1]});
  set_screen_mode(*pc, ScreenMode::Graphics320x200);
  deliver({f12[0], f12[1]});
  // 4:3 in whole blocks: text cells 3 x 4 pixels each, graphics 5 x 6.
  EXPECT_EQ(png_size(shots / "kelpo-002.png"), std::make_pair(2160, 1600));
  EXPECT_EQ(png_size(shots / "kelpo-003.png"), std::make_pair(1600, 1200));
  // F12 belongs to the window, so the game must not find a key for it.
  EXPECT_TRUE(pending_keys().empty());
}

TEST_F(WindowBackendTest, F12MakesTheScreenshotFolder) {
  // Two levels that do not exist yet, placed under shots so that TearDown removes them as well.
  const std::filesystem::path folder = shots / "Pictures" / "kelpo";
  WindowOptions options;
  options.scale = 1;
  options.screenshot_dir = folder;
  // The window from SetUp has to be gone before another is made, and its Platform before it.
  pc.reset();
  backend.reset();
  backend = make_window_backend(options);
  pc = std::make_unique<Platform>(*backend);
  set_screen_mode(*pc, ScreenMode::Graphics320x200);
  deliver({key_event(SDL_KEYDOWN, SDLK_F12, SDL_SCANCODE_F12), key_event(SDL_KEYUP, SDLK_F12, SDL_SCANCODE_F12)});
  const std::filesystem::path shot = folder / "kelpo-001.png";
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_EQ(png_size(shot), std::make_pair(1600, 1200));
}

// error_pause blocks the calling thread, so a second thread plays the part of the player. The
// early key is pushed but not pumped, which leaves it in the host queue when the pause begins. It
// must neither end the pause nor reach the game, while the later 'y' must do both.
TEST_F(WindowBackendTest, ErrorPauseIgnoresKeysAlreadyOnTheirWayAndEndsOnANewOne) {
  deliver({});
  SDL_Event early = key_event(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X);
  ASSERT_EQ(SDL_PushEvent(&early), 1);
  std::atomic<bool> over{false};
  // Called without a buffer, SDL_PeepEvents counts the waiting key presses and removes none, so
  // zero means the pause has dropped the early key. Both loops give up after 300 rounds of 10 ms,
  // about 3 seconds, so a failing pause cannot hang the test.
  std::thread player([&over] {
    // Once the pause has thrown away the early key, a player presses another.
    for (int i = 0; i < 300 && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SDL_Event late = key_event(SDL_KEYDOWN, SDLK_y, SDL_SCANCODE_Y);
    SDL_PushEvent(&late);
    // Should the pause have missed the key, the window closes instead.
    for (int i = 0; i < 300 && !over; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reached with over still false when 'y' did not end the pause. The quit ends it instead, and
    // the key check after the join then reports the failure.
    if (!over) {
      SDL_Event quit{SDL_QUIT};
      SDL_PushEvent(&quit);
    }
  });
  backend->error_pause(*pc);
  // Set before the join, so the thread leaves its waiting loop at the next round instead of
  // running out its 3 seconds.
  over = true;
  player.join();
  const std::vector<std::string> keys = pending_keys();
  EXPECT_EQ(keys, std::vector<std::string>{"y"});
  // A quit pushed just as the pause ended could still be queued, and would otherwise close the
  // window of a later test.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(WindowBackendTest, ErrorPauseEndsWhenTheWindowCloses) {
  // Waiting before the pause begins, like the early key in the test above, but a quit must not be
  // thrown away. An exception from error_pause would fail the test, so getting past the call is
  // the check.
  SDL_Event quit{SDL_QUIT};
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  backend->error_pause(*pc);  // returns rather than ending the program a second time
  SUCCEED();
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

// SDL numbers windows from 1, so the first id that answers is the window, provided just one is
// open. Gives null when none is found.
SDL_Window* the_window() {
  for (Uint32 id = 1; id < 100000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

// A stage number appears while a stage is played or has just been lost; the intro, the menu and
// the victory leave the bare name. The title folds the name's bytes to ASCII: 0x96 becomes u, 0x82
// becomes e, and the control byte 0x01 becomes a question mark. A replay is named before the
// stage, or alone when there is none.
TEST(WindowTitle, SaysTheStagePlayedWithItsNameInPlainAscii) {
  const struct {
    bool replaying;
    NowPlaying now;
    Language language;
    const char* title;
  } cases[] = {
      {false, {Scene::Intro, 0, ""}, Language::English, "kelpo"},
      {false, {Scene::Menu, 0, ""}, Language::French, "kelpo"},
      {false, {Scene::Stage, 3, "Le mur de briques"}, Language::English, "kelpo - stage 3, Le mur de briques"},
      {false, {Scene::Stage, 3, "Le mur de briques"}, Language::French, "kelpo - niveau 3, Le mur de briques"},
      {false, {Scene::Defeat, 3, "Le mur de briques"}, Language::English, "kelpo - stage 3, Le mur de briques"},
      {false, {Scene::Stage, 12, ""}, Language::English, "kelpo - stage 12"},
      {false, {Scene::Stage, 2, "Vo\x96te \x82troite\x01"}, Language::French, "kelpo - niveau 2, Voute etroite?"},
      {false, {Scene::Victory, 0, ""}, Language::English, "kelpo"},
      {true, {Scene::Stage, 3, "Le mur"}, Language::English, "kelpo - replay, stage 3, Le mur"},
      {true, {Scene::Stage, 3, "Le mur"}, Language::French, "kelpo - relecture, niveau 3, Le mur"},
      {true, {Scene::Menu, 0, ""}, Language::English, "kelpo - replay"},
  };
  for (const auto& c : cases) EXPECT_EQ(window_title(c.replaying, c.now, c.language), c.title) << c.title;
}

// A long name is cut to 64 characters, dots included: of 100 x's, 61 stay and "..." follows.
// Without a name the colon goes too. Unlike the window title, the card keeps the byte 0x96 as it
// is.
TEST(StageCard, SaysTheNumberAndTheNameInTheNotesLanguageAndKeepsItsStart) {
  const struct {
    Language language;
    int stage;
    std::string name;
    std::string card;
  } cases[] = {
      {Language::French, 3, "Le mur de briques", "Niveau 3 : Le mur de briques"},
      {Language::English, 3, "Le mur de briques", "Stage 3: Le mur de briques"},
      {Language::French, 12, "", "Niveau 12"},
      {Language::English, 2, "La vo\x96te", "Stage 2: La vo\x96te"},
      {Language::French, 20, std::string(100, 'x'), "Niveau 20 : " + std::string(61, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(stage_card(c.language, c.stage, c.name), c.card) << c.card;
}

// Where a note put its white letters over a black picture: the box round them.
struct Inked {
  // The start values are an inside-out box, so the first white pixel replaces all four: one at (5,
  // 2) gives 5, 2, 5, 2. With no white pixel right stays -1, which is how the tests ask whether
  // anything was drawn.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// pitch counts pixels from row to row, not bytes. The mask drops the top byte, so alpha does not
// matter, and pixels that are not pure white are left out of the box.
Inked inked(const std::uint32_t* pixels, std::ptrdiff_t pitch, int width, int height) {
  Inked box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((pixels[y * pitch + x] & 0xFFFFFFU) != 0xFFFFFFU) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  }
  return box;
}

TEST(WindowNote, TheCardSitsAtTheMiddleOfTheTopForTwoSeconds) {
  constexpr int width = 960;
  constexpr int height = 720;
  WindowNote card(WindowNote::Corner::TopCentre);
  card.show(stage_card(Language::French, 3, "Le mur de briques"), 0);
  std::vector<std::uint32_t> picture(width * height, 0);
  // One nanosecond before the end the card must still be drawn; at exactly shown_ns, further down,
  // it must be gone.
  card.draw(picture.data(), width, width, height, WindowNote::shown_ns - 1);
  const Inked box = inked(picture.data(), width, width, height);
  ASSERT_GE(box.right, 0) << "no letters";
  EXPECT_LT(box.bottom, height / 10) << "at the top";
  // For a centred box left and right add up to the width: 300 and 660 give 960. The sum may be off
  // by 24, which lets the centre be off by 12 pixels.
  EXPECT_NEAR(box.left + box.right, width, 24) << "in the middle";
  // A fresh picture, since the first still has the letters drawn into it.
  std::vector<std::uint32_t> later(width * height, 0);
  card.draw(later.data(), width, width, height, WindowNote::shown_ns);
  EXPECT_LT(inked(later.data(), width, width, height).right, 0) << "gone after two seconds";
  EXPECT_TRUE(card.ran_out(WindowNote::shown_ns)) << "and the window drawn again without it";
}

// A window told what the game shows, as the program tells it.
class PlayedWindow : public WindowBackendTest {
 protected:
  WindowOptions window_options() override {
    // stage_names counts from 0 and stages from 1, so stage 3 is stage_names[2]. play is filled in
    // before the window is made, because SetUp calls this first.
    play.stage_names = {"Premiers pas", "Les marches", "Le mur de briques", "Le pont de bois"};
    play.furthest = 3;
    play.can_pick = true;
    WindowOptions options;
    // The window gets a pointer to the fixture's own play, so the tests can change it and read
    // picked back. TearDown closes the window before play is destroyed.
    options.play = &play;
    return options;
  }
  // told goes up with each message, even when now holds the same scene as before, and it does so
  // after now has been replaced.
  void tell(NowPlaying now) {
    play.now = std::move(now);
    ++play.told;
  }
  void press_f2() { deliver({key_event(SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2), key_event(SDL_KEYUP, SDLK_F2, SDL_SCANCODE_F2)}); }
  WindowPlay play;
};

TEST_F(PlayedWindow, TheTitleFollowsWhatTheGameSays) {
  ASSERT_NE(the_window(), nullptr);
  tell({Scene::Stage, 3, "Le mur de briques"});
  // No events, just a pump: the title changes when the backend runs, not when tell is called.
  deliver({});
  EXPECT_STREQ(SDL_GetWindowTitle(the_window()), "kelpo - niveau 3, Le mur de briques") << "in French unless asked";
  tell({Scene::None, 0, ""});
  deliver({});
  EXPECT_STREQ(SDL_GetWindowTitle(the_window()), "kelpo");
}

TEST_F(PlayedWindow, F2InTheMenuStepsFromTheFurthestStageBackToTheFirst) {
  tell({Scene::Menu, 0, ""});
  deliver({});
  // Nothing is picked yet, and the note then offers stage 1.
  EXPECT_EQ(start_pick_note(play, Language::English), "F2: start at stage 1, Premiers pas");
  std::vector<int> picks;
  std::vector<std::string> notes;
  for (int i = 0; i < 4; ++i) {
    press_f2();
    picks.push_back(play.picked);
    notes.push_back(start_pick_note(play, Language::English));
  }
  // The first press goes to furthest, which is 3, the next ones step down, and the fourth wraps
  // from 1 back to 3. Stage 4 has a name but is not offered, as it has not been reached.
  EXPECT_EQ(picks, (std::vector<int>{3, 2, 1, 3}));
  EXPECT_EQ(notes.front(), "F2: start at stage 3, Le mur de briques");
  EXPECT_TRUE(pending_keys().empty()) << "F2 is the window's, never the game's";
  // The fourth press left stage 3 picked, so changing its name changes the note. The name is cut
  // to 48 characters here, 45 and the dots, in either language.
  play.stage_names[2] = std::string(100, 'x');
  EXPECT_EQ(start_pick_note(play, Language::English), "F2: start at stage 3, " + std::string(45, 'x') + "...") << "a long name is cut, not the start";
  EXPECT_EQ(start_pick_note(play, Language::French), "F2 : commencer au niveau 3, " + std::string(45, 'x') + "...");
  play.stage_names[2] = "";
  EXPECT_EQ(start_pick_note(play, Language::English), "F2: start at stage 3") << "a stage with no name";
}

// What the window shows over the picture's top rows (the emulated screen is black here).
Inked window_top() {
  // Looks at the top eighth of the window. SDL's pitch is in bytes and inked wants pixels, hence
  // the division by 4. Without a surface of 4-byte pixels the box comes back empty, which reads as
  // no letters.
  SDL_Surface* surface = SDL_GetWindowSurface(the_window());
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return {};
  return inked(static_cast<const std::uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h / 8);
}

// The order of scenes matters, as the card depends on what was shown before: it comes for stage 3,
// goes at the defeat, stays away when stage 3 starts again, and returns for stage 4.
TEST_F(PlayedWindow, AStageStartingShowsItsCardOverThePictureTillTheGameMovesOn) {
  ASSERT_NE(the_window(), nullptr);
  // Twice: the window presents at most once a host frame.
  const auto shown = [this] {
    deliver({});
    deliver({});
  };
  tell({Scene::Menu, 0, ""});
  shown();
  EXPECT_LT(window_top().right, 0) << "no card in the menu";
  tell({Scene::Stage, 3, "Le mur de briques"});
  shown();
  EXPECT_GE(window_top().right, 0) << "the card as the stage starts";
  tell({Scene::Defeat, 3, "Le mur de briques"});
  shown();
  EXPECT_LT(window_top().right, 0) << "gone when the stage is lost";
  tell({Scene::Stage, 3, "Le mur de briques"});
  shown();
  EXPECT_LT(window_top().right, 0) << "not for the same stage played again";
  tell({Scene::Stage, 4, "Le pont de bois"});
  shown();
  EXPECT_GE(window_top().right, 0) << "the next stage's";
}

// Takes away one condition at a time: the menu, a second stage to choose, and can_pick. picked
// stays 0 throughout, so no earlier press can hide a wrong one.
TEST_F(PlayedWindow, F2IsNotTheWindowsOutsideTheMenuOrWithNothingToPick) {
  tell({Scene::Stage, 1, "Premiers pas"});
  press_f2();
  EXPECT_EQ(play.picked, 0) << "in a stage";
  tell({Scene::Menu, 0, ""});
  play.furthest = 1;
  press_f2();
  EXPECT_EQ(play.picked, 0) << "only stage 1 reached";
  EXPECT_EQ(start_pick_note(play, Language::English), "");
  play.furthest = 3;
  play.can_pick = false;
  press_f2();
  EXPECT_EQ(play.picked, 0) << "while recording or replaying";
}

class PlayersKeys : public WindowBackendTest {
 protected:
  WindowOptions window_options() override {
    WindowOptions options;
    // Starts from the default key map and points the space bar at the up key. pad_buttons is
    // replaced as a whole, so the x button is the sole one left with a key.
    options.keys = default_settings().keys;
    options.keys["space"] = key_up;
    options.pad_buttons = {{"x", key_up}};
    return options;
  }
};

TEST_F(PlayersKeys, TheKeyMapTurnsHostKeysIntoPcKeysWhateverTheShift) {
  // w and d come from the default map, and d gives the right arrow even with Shift held. q has no
  // entry and types itself, so the map adds to ordinary typing and does not replace it.
  for (const auto& [sym, scancode, mod, expected] :
       {std::tuple{SDLK_w, SDL_SCANCODE_W, KMOD_NONE, up_key_string},
        std::tuple{SDLK_d, SDL_SCANCODE_D, KMOD_LSHIFT, right_key_string},
        std::tuple{SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, up_key_string},
        std::tuple{SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, enter_key_string},
        std::tuple{SDLK_q, SDL_SCANCODE_Q, KMOD_NONE, std::string("q")}}) {
    deliver({key_event(SDL_KEYDOWN, sym, scancode, mod), key_event(SDL_KEYUP, sym, scancode, mod)});
    EXPECT_EQ(pending_keys(), std::vector<std::string>{expected}) << SDL_GetKeyName(sym);
  }
  deliver({key_event(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W, KMOD_LCTRL), key_event(SDL_KEYUP, SDLK_w, SDL_SCANCODE_W)});
  EXPECT_TRUE(pending_keys().empty()) << "a Control chord is the host's";
  // A gives Enter in the gamepad test above, but has no entry in this fixture's map and must type
  // nothing.
  deliver({button_event(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_X),
           button_event(SDL_CONTROLLERBUTTONUP, 1, SDL_CONTROLLER_BUTTON_X),
           button_event(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_A),
           button_event(SDL_CONTROLLERBUTTONUP, 1, SDL_CONTROLLER_BUTTON_A)});
  EXPECT_EQ(pending_keys(), std::vector<std::string>{up_key_string}) << "only the mapped buttons type";
}

TEST_F(WindowBackendTest, OnQuitTheWindowTellsItsFullscreenAndTheSizeThePlayerGaveIt) {
  struct Told {
    bool called = false;
    bool fullscreen = false;
    std::optional<WindowSize> resized;
  };
  // The first pass goes fullscreen with F11, the second resizes the window, so each value is
  // tested while the other is left alone.
  for (const bool resize : {false, true}) {
    // Shared with the callback, which holds its own copy of the pointer and so can write the
    // answer while the backend is being destroyed.
    auto told = std::make_shared<Told>();
    WindowOptions options;
    options.scale = 1;
    options.on_quit = [told](bool fullscreen, std::optional<WindowSize> resized) {
      *told = {true, fullscreen, resized};
    };
    pc.reset();
    backend.reset();  // one SDL at a time
    backend = make_window_backend(options);
    pc = std::make_unique<Platform>(*backend);
    if (resize) {
      SDL_SetWindowSize(the_window(), 800, 600);
    } else {
      deliver({key_event(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11), key_event(SDL_KEYUP, SDLK_F11, SDL_SCANCODE_F11)});
    }
    // Lets the backend take in the new size or mode before it is closed.
    deliver({});
    pc.reset();
    // The callback has to have run by the time this returns, as told is read right after.
    backend.reset();
    ASSERT_TRUE(told->called);
    EXPECT_EQ(told->fullscreen, !resize);
    if (resize) {
      EXPECT_EQ(told->resized, (WindowSize{800, 600}));
    } else {
      // Fullscreen changes the window's size too, and that must not be reported as the player's
      // choice.
      EXPECT_FALSE(told->resized.has_value()) << "a size nobody chose is not remembered";
    }
  }
}

class Replaying : public WindowBackendTest {
 protected:
  WindowOptions window_options() override {
    WindowOptions options;
    // The number after @ is a keyboard read: x comes with the second read. The quit waits for the
    // fifth, which the test does not reach.
    std::istringstream script("@2 key x\n@5 quit\n");
    options.replay = parse_script(script, "replay");
    return options;
  }
};

TEST_F(Replaying, TheRecordingTypesAndThePlayersKeysAreIgnoredTillEscStopsIt) {
  deliver({key_event(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), key_event(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A)});
  EXPECT_STREQ(SDL_GetWindowTitle(the_window()), "kelpo - relecture");
  EXPECT_EQ(read_key(*pc), "");   // read 1: the player's 'a' did not enter
  EXPECT_EQ(read_key(*pc), "x");  // read 2: the recording's key
  SDL_Event esc = key_event(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  // Pushed by hand and not through deliver, so that the pump that throws is the one inside
  // EXPECT_THROW. The pause gives the backend time to be ready to read the host queue again.
  ASSERT_EQ(SDL_PushEvent(&esc), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_THROW(backend->pump(*pc), ProgramEnd);
}

class ReplayingIdle : public WindowBackendTest {
 protected:
  WindowOptions window_options() override {
    WindowOptions options;
    // One key and no quit, so the first eight reads find nothing and the ninth gets x.
    std::istringstream script("@9 key x\n");
    options.replay = parse_script(script, "replay");
    return options;
  }
};

TEST_F(ReplayingIdle, AKeyForTheNextReadEndsTheLoopsRestAtOnce) {
  // Reads 1 to 3 return at once, 4 rests till the next tick; 5 to 7 return
  // at once, 8 would rest a whole tick, but read 9 brings the recording's key.
  for (int read = 1; read <= 8; ++read) EXPECT_EQ(read_key(*pc), "");
  // A rest asked for a minute ends at once: the recording has the next read's
  // key (were it not so, the test would run into its time limit).
  backend->idle_until(*pc, backend->now_ns() + 60'000'000'000, IdleReason::Keyboard);
  EXPECT_EQ(read_key(*pc), "x");
  // Eight empty reads and the one that gave x: the rest in between must not count as a read, or
  // the recording's key would come at the wrong one.
  EXPECT_EQ(pc->keyboard_reads, 9U);
}

}  // namespace
}  // namespace kelpo
