// The settings' names for SDL's keys and buttons.
#include "backends/sdl/host_keys.h"

#include <string_view>

namespace kelpo {

namespace {

// Names SDL keys and gamepad buttons as the settings do and looks up the PC key stored under that
// name. Keys get their name from host_key_name, which tries the table and then the printable
// character; buttons get theirs from SDL. Both lookups answer nullopt when the map has no entry,
// leaving the caller to choose.
struct NamedSym {
  SDL_Keycode sym;
  std::string_view name;
};

// Space and Delete are listed because the printable range in host_key_name leaves out both 32 and
// 127.
constexpr NamedSym named_syms[] = {
    {SDLK_UP, "up"},           {SDLK_DOWN, "down"},         {SDLK_LEFT, "left"},         {SDLK_RIGHT, "right"},
    {SDLK_RETURN, "enter"},    {SDLK_KP_ENTER, "kp_enter"}, {SDLK_ESCAPE, "esc"},        {SDLK_SPACE, "space"},
    {SDLK_TAB, "tab"},         {SDLK_BACKSPACE, "backspace"}, {SDLK_INSERT, "insert"},   {SDLK_DELETE, "delete"},
    {SDLK_HOME, "home"},       {SDLK_END, "end"},           {SDLK_PAGEUP, "pageup"},     {SDLK_PAGEDOWN, "pagedown"},
    {SDLK_KP_0, "kp_0"},       {SDLK_KP_1, "kp_1"},         {SDLK_KP_2, "kp_2"},         {SDLK_KP_3, "kp_3"},
    {SDLK_KP_4, "kp_4"},       {SDLK_KP_5, "kp_5"},         {SDLK_KP_6, "kp_6"},         {SDLK_KP_7, "kp_7"},
    {SDLK_KP_8, "kp_8"},       {SDLK_KP_9, "kp_9"},         {SDLK_KP_PERIOD, "kp_period"}, {SDLK_KP_PLUS, "kp_plus"},
    {SDLK_KP_MINUS, "kp_minus"}, {SDLK_KP_MULTIPLY, "kp_multiply"}, {SDLK_KP_DIVIDE, "kp_divide"},
    {SDLK_F1, "f1"},           {SDLK_F2, "f2"},             {SDLK_F3, "f3"},             {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},           {SDLK_F6, "f6"},             {SDLK_F7, "f7"},             {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},           {SDLK_F10, "f10"},
};

}  // namespace

std::string host_key_name(SDL_Keycode sym) {
  for (const auto& named : named_syms) {
    if (named.sym == sym) return std::string(named.name);
  }
  // Printable keys are named by what they show unshifted, as SDL reports them.
  if (sym > ' ' && sym < 127) return std::string(1, static_cast<char>(sym));
  return {};
}

std::optional<Key> mapped_key_for(const SDL_Keysym& keysym, const std::map<std::string, Key>& keys) {
  // Shift is not tested, and the name comes from the unshifted key, so an entry for "w" also
  // serves Shift+W.
  if ((keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0) return std::nullopt;
  const auto it = keys.find(host_key_name(keysym.sym));
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

std::optional<Key> mapped_button_for(SDL_GameControllerButton button, const std::map<std::string, Key>& buttons) {
  const char* name = SDL_GameControllerGetStringForButton(button);
  // Must precede the find, which builds a std::string from the pointer.
  if (name == nullptr) return std::nullopt;
  const auto it = buttons.find(name);
  if (it == buttons.end()) return std::nullopt;
  return it->second;
}

}  // namespace kelpo
