// Host keys and gamepad buttons by the names the settings file gives them.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace kelpo {

// "w", "up", "kp_enter", "f5" ... (empty for a key the settings cannot name).
std::string host_key_name(SDL_Keycode sym);

// The key map's PC key for a host key, unless a Control or Alt chord makes it the host's.
std::optional<Key> mapped_key_for(const SDL_Keysym& keysym, const std::map<std::string, Key>& keys);

// The button map's PC key for a gamepad button.
std::optional<Key> mapped_button_for(SDL_GameControllerButton button, const std::map<std::string, Key>& buttons);

}  // namespace kelpo
