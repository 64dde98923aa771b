// The window's note, lettered in the game's own font.
#include "backends/sdl/note.h"

#include <algorithm>
#include <vector>

#include "platform/font.h"

namespace kelpo {

namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int margin = 4;
constexpr int max_characters = 76;  // half-size letters across the 320 of the picture

// The enter literal is split after \x82 because a hex escape takes every hex digit that follows,
// and the e would become part of the number.
constexpr NoteTexts french{
    .start_at = "F2 : commencer au niveau ",
    .stage = "Niveau ",
    .before_name = " : ",
    .enter = "Entr\x82" "e",
    .screenshot = "Capture ",
    .no_screenshot = "Pas de capture (voir le terminal)",
    .title_replay = "relecture",
    .title_stage = "niveau ",
};

constexpr NoteTexts english{
    .start_at = "F2: start at stage ",
    .stage = "Stage ",
    .before_name = ": ",
    .enter = "Enter",
    .screenshot = "Screenshot ",
    .no_screenshot = "No screenshot (see the terminal)",
    .title_replay = "replay",
    .title_stage = "stage ",
};

}  // namespace

const NoteTexts& note_texts(Language language) { return language == Language::English ? english : french; }

std::string stage_card(Language language, int stage, std::string_view name) {
  const NoteTexts& texts = note_texts(language);
  std::string card = std::string(texts.stage) + std::to_string(stage);
  if (name.empty()) return card;
  card += texts.before_name;
  // A note keeps a long text's end; a card keeps its start, the number.
  const std::size_t room = max_characters - card.size();
  // "Stage 3: " takes 9 of the 76 characters and leaves 67, so a 70-character name keeps its first
  // 64 and gains "...".
  card += name.size() <= room ? std::string(name) : std::string(name.substr(0, room - 3)) + "...";
  return card;
}

void WindowNote::show(std::string text, std::int64_t now_ns, std::int64_t for_ns) {
  // An 80-character text becomes "..." and its last 73 characters, 76 in all.
  if (text.size() > max_characters) text = "..." + text.substr(text.size() - (max_characters - 3));
  text_ = std::move(text);
  // The cap at half the int64 range keeps the sum from overflowing when a caller passes
  // until_hidden.
  until_ns_ = now_ns + std::min(for_ns, until_hidden);
  // Empty ink makes the next draw letter the new text.
  ink_.clear();
}

// Clearing the text makes the next call return false, so an ended note asks for one redraw only. A
// note ended by hide() is reported here too.
bool WindowNote::ran_out(std::int64_t now_ns) {
  if (text_.empty() || now_ns < until_ns_) return false;
  text_.clear();
  ink_.clear();
  return true;
}

void WindowNote::draw(std::uint32_t* picture, std::ptrdiff_t pitch, int width, int height, std::int64_t now_ns) {
  if (!visible(now_ns) || width <= 0 || height <= 0) return;
  if (ink_.empty()) {
    width_ = static_cast<int>(text_.size()) * glyph_width + 2 * margin;
    height_ = glyph_height + 2 * margin;
    ink_.assign(static_cast<std::size_t>(width_ * height_), 0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
      // Through uint8_t, code page 437 letters above 0x7F don't turn into negative indices where
      // char is signed.
      const Glyph& g = glyph(static_cast<std::uint8_t>(text_[i]));
      for (int y = 0; y < glyph_height; ++y) {
        for (int x = 0; x < glyph_width; ++x) {
          if ((g[static_cast<std::size_t>(y)] & (0x80 >> x)) == 0) continue;
          ink_[static_cast<std::size_t>((margin + y) * width_ + margin + static_cast<int>(i) * glyph_width + x)] = 1;
        }
      }
    }
  }
  // Half-size letters at the bottom of the 320x240 picture, clear of the
  // title bars, or at the middle of its top; nearest pixels.
  const int margin_side = 2 * width / 320;
  const int margin_below = 2 * height / 240;
  // The lettering is sized for a picture 640 wide: 76 letters and margins make 616 ink pixels,
  // drawn as 616 at width 640 and 308 at width 320.
  const int across = std::min(width - margin_side, width_ * width / 640);
  int left = corner_ == Corner::BottomLeft ? margin_side : std::max(0, width - margin_side - across);
  if (corner_ == Corner::TopCentre) left = std::max(0, (width - across) / 2);
  const int down = std::min(height - margin_below, height_ * height / 480);
  const int top = corner_ == Corner::TopCentre ? margin_below : height - margin_below - down;
  for (int y = 0; y < down; ++y) {
    // The pitch counts pixels, not bytes, since it steps a uint32_t pointer.
    std::uint32_t* row = picture + static_cast<std::ptrdiff_t>(top + y) * pitch + left;
    const std::uint8_t* ink = ink_.data() + static_cast<std::ptrdiff_t>(y * height_ / std::max(1, down)) * width_;
    // Shifting the whole pixel quarters its three colours at once; the mask drops the bits that
    // slide into the neighbouring colour, so 0xFF becomes 0x3F.
    for (int x = 0; x < across; ++x) {
      // Paper: black, three quarters opaque.
      row[x] = ink[x * width_ / std::max(1, across)] != 0 ? 0xFFFFFFU : (row[x] >> 2) & 0x3F3F3FU;
    }
  }
}

}  // namespace kelpo
