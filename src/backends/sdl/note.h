// A short line the window shows over the picture for a while ("Screenshot
// saved"), drawn by the window itself: the emulated screen never sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelpo {

class WindowNote {
 public:
  enum class Corner { BottomLeft, BottomRight };
  explicit WindowNote(Corner corner = Corner::BottomLeft) : corner_(corner) {}
  WindowNote(const WindowNote&) = delete;
  WindowNote& operator=(const WindowNote&) = delete;

  void show(std::string text, std::int64_t now_ns, std::int64_t for_ns = shown_ns);
  void hide() { until_ns_ = 0; }
  bool visible(std::int64_t now_ns) const { return !text_.empty() && now_ns < until_ns_; }
  // Once, when a note has just run out: the window must be drawn again without it.
  bool ran_out(std::int64_t now_ns);
  // Over the picture (width x height pixels at picture, rows pitch apart),
  // placed as in its 320x240.
  void draw(std::uint32_t* picture, std::ptrdiff_t pitch, int width, int height, std::int64_t now_ns);

  static constexpr std::int64_t shown_ns = 2'000'000'000;
  static constexpr std::int64_t until_hidden = INT64_MAX / 2;

 private:
  Corner corner_;
  std::string text_;
  std::int64_t until_ns_ = 0;
  std::vector<std::uint8_t> ink_;  // the lettering, one byte a pixel, 1 for ink
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kelpo
