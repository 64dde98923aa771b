// The window's note, lettered in the game's own font.
#include "backends/sdl/note.h"

#include <vector>

#include "platform/font.h"

namespace kelpo {

namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int margin = 4;
constexpr std::uint32_t ink = 0xFFFFFFFF;
constexpr std::uint32_t paper = 0xC0000000;  // black, three quarters opaque
constexpr int max_characters = 76;  // half-size letters across the 320 of the picture

}  // namespace

WindowNote::~WindowNote() { forget_texture(); }

void WindowNote::forget_texture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

void WindowNote::show(std::string text, std::int64_t now_ns) {
  if (text.size() > max_characters) text = "..." + text.substr(text.size() - (max_characters - 3));
  text_ = std::move(text);
  until_ns_ = now_ns + shown_ns;
  forget_texture();
}

bool WindowNote::ran_out(std::int64_t now_ns) {
  if (text_.empty() || now_ns < until_ns_) return false;
  text_.clear();
  forget_texture();
  return true;
}

void WindowNote::draw(SDL_Renderer* renderer, std::int64_t now_ns) {
  if (!visible(now_ns)) return;
  if (texture_ == nullptr) {
    width_ = static_cast<int>(text_.size()) * glyph_width + 2 * margin;
    height_ = glyph_height + 2 * margin;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_ * height_), paper);
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const Glyph& g = glyph(static_cast<std::uint8_t>(text_[i]));
      for (int y = 0; y < glyph_height; ++y) {
        for (int x = 0; x < glyph_width; ++x) {
          if ((g[static_cast<std::size_t>(y)] & (0x80 >> x)) == 0) continue;
          pixels[static_cast<std::size_t>((margin + y) * width_ + margin + static_cast<int>(i) * glyph_width + x)] = ink;
        }
      }
    }
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width_, height_);
    if (texture_ == nullptr) return;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), width_ * static_cast<int>(sizeof(std::uint32_t)));
  }
  // Half-size letters at the top left of the 320x240 picture.
  const SDL_Rect where{2, 2, width_ / 2, height_ / 2};
  SDL_RenderCopy(renderer, texture_, nullptr, &where);
}

}  // namespace kelpo
