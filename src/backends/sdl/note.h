// A short line the window shows over the picture for a while ("Screenshot
// saved"), drawn by the window itself: the emulated screen never sees it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace kelpo {

class WindowNote {
 public:
  WindowNote() = default;
  WindowNote(const WindowNote&) = delete;
  WindowNote& operator=(const WindowNote&) = delete;
  ~WindowNote();

  void show(std::string text, std::int64_t now_ns);
  bool visible(std::int64_t now_ns) const { return !text_.empty() && now_ns < until_ns_; }
  // Once, when a note has just run out: the window must be drawn again without it.
  bool ran_out(std::int64_t now_ns);
  // Over the picture, in the renderer's logical 320x240.
  void draw(SDL_Renderer* renderer, std::int64_t now_ns);
  // The renderer lost its textures.
  void forget_texture();

  static constexpr std::int64_t shown_ns = 2'000'000'000;

 private:
  std::string text_;
  std::int64_t until_ns_ = 0;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kelpo
