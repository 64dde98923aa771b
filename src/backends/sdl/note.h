// A short line the window shows over the picture for a while ("Screenshot
// saved"), drawn by the window itself: the emulated screen never sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings.h"

namespace kelpo {

// What the window says in its notes, in one language: code page 437 text,
// lettered in the game's own font.
struct NoteTexts {
  std::string_view start_at;       // the menu's F2 note, then the stage's number: "F2: start at stage "
  std::string_view stage;          // the title card, then the number: "Stage "
  std::string_view before_name;    // between a number and a stage's name: the card's ": "
  std::string_view enter;          // a screen that waits for Enter
  std::string_view screenshot;     // then the file's name
  std::string_view no_screenshot;
  std::string_view title_replay;   // the window's title (plain ASCII): "kelpo - replay, stage 3, NAME"
  std::string_view title_stage;
};
const NoteTexts& note_texts(Language language);

// The card shown as a stage starts: "Stage 3: Le mur de briques" (code
// page 437, the name cut at the end to fit a note).
std::string stage_card(Language language, int stage, std::string_view name);

class WindowNote {
 public:
  enum class Corner { BottomLeft, BottomRight, TopCentre };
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
