// The program's callbacks, from the window module.
#include "backends/sdl/window_host.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kelpo {

namespace {

// Each call goes through the program's table of callbacks with its context, and the status that
// comes back passes through check, which throws on failure. Results arrive in zeroed structs and
// are unpacked only after that check, so a failed call leaves the caller's objects as they were.
// The asserts here pin the scene numbers, because play casts the number it gets straight to Scene.
static_assert(static_cast<int>(Scene::None) == KELPO_WINDOW_SCENE_NONE && static_cast<int>(Scene::Intro) == KELPO_WINDOW_SCENE_INTRO &&
              static_cast<int>(Scene::Menu) == KELPO_WINDOW_SCENE_MENU && static_cast<int>(Scene::Stage) == KELPO_WINDOW_SCENE_STAGE &&
              static_cast<int>(Scene::Defeat) == KELPO_WINDOW_SCENE_DEFEAT &&
              static_cast<int>(Scene::Victory) == KELPO_WINDOW_SCENE_VICTORY &&
              static_cast<int>(Scene::Picture) == KELPO_WINDOW_SCENE_PICTURE);

void check(const kelpo_window_status& status) {
  if (status.code == KELPO_WINDOW_OK) return;
  // The text is taken by its length, so it needs no terminating zero; null data gives an empty
  // message.
  const std::string why = status.message.data != nullptr ? std::string(status.message.data, status.message.length) : "";
  throw HostFailure(status.code, status.error_code, why);
}

std::string_view view(const kelpo_window_text& text) {
  return text.data != nullptr ? std::string_view(text.data, text.length) : std::string_view();
}

}  // namespace

void WindowHost::send(std::int32_t action, Key key) {
  check(host_.key(host_.context, action, kelpo_window_key{key.ascii, key.scan}));
}

void WindowHost::record_quit() { check(host_.record_quit(host_.context)); }

void WindowHost::screen(IndexPicture& picture, std::array<std::uint32_t, 256>& colours) {
  kelpo_window_screen shown{};
  check(host_.screen(host_.context, &shown));
  picture.mode = shown.graphics != 0 ? ScreenMode::Graphics320x200 : ScreenMode::Text80x25;
  picture.width = shown.width;
  picture.height = shown.height;
  picture.pixels = shown.pixels;
  // The colours are copied, unlike the pixels, so the source must hold all 256 entries.
  std::copy_n(shown.colours, colours.size(), colours.begin());
}

bool WindowHost::play(WindowPlay& play) {
  // Without following, the callback is not called and play keeps its old contents.
  if (!follows_play_) return false;
  kelpo_window_play told{};
  check(host_.play(host_.context, &told));
  play.now.scene = static_cast<Scene>(told.scene);
  play.now.stage = told.stage;
  play.now.name.assign(view(told.name));
  play.told = told.told;
  // Assigned in place: the window asks at every pump, and the names stay.
  play.stage_names.resize(told.stage_count);
  // The resize above has made a slot for each index; with a count of 0 the list ends empty.
  for (std::size_t i = 0; i < told.stage_count; ++i) play.stage_names[i].assign(view(told.stage_names[i]));
  play.furthest = told.furthest;
  play.first_stage = told.first_stage;
  play.picked = told.picked;
  play.can_pick = told.can_pick != 0;
  return true;
}

void WindowHost::pick(int stage) { check(host_.pick(host_.context, stage)); }

std::string WindowHost::save_screenshot() {
  kelpo_window_text path{};
  check(host_.save_screenshot(host_.context, &path));
  // The path is copied into a string of its own before returning.
  return std::string(view(path));
}

}  // namespace kelpo
