// The player's settings file: "name = value" lines, # comments. Reading it
// is a pure function over its text, so that nothing about files or windows
// can make a line mean something else.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace kelpo {

enum class ScalingMode {
  Sharp,   // whole multiples of 320x240, black borders round them
  Smooth,  // as large as the window allows
};

// The language of kelpo's own texts around the game (the window's notes);
// the game's own texts are French and never change.
enum class Language {
  French,
  English,
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct Settings {
  bool fullscreen = false;
  int scale = 0;                          // a new window's size in 320x240s; 0: as large as fits
  std::optional<WindowSize> window_size;  // remembered from the last run, when resized
  ScalingMode scaling = ScalingMode::Sharp;
  std::map<std::string, Key> keys;         // host key name -> the PC key it types
  std::map<std::string, Key> pad_buttons;  // gamepad button name -> the PC key it types
  int repeat_delay_ms = 500;               // the BIOS's own typematic delay and rate
  double repeat_rate = 10.9;
  std::filesystem::path screenshots;  // empty: the pictures folder's kelpo/
  // keys_while_moving: dropped (the PC's way: keys typed during a move are
  // flushed) or kept (the last of them is kept for the next read).
  bool keys_kept = false;
  Language language = Language::French;
};

// The limits of the settings, which their messages and comments give.
inline constexpr int max_scale = 16;  // --scale and scale: 1 to this
inline constexpr WindowSize min_window_size{320, 240};
inline constexpr int max_window_side = 16384;
inline constexpr int min_repeat_delay_ms = 250;
inline constexpr int max_repeat_delay_ms = 1000;
inline constexpr double min_repeat_rate = 2.0;
inline constexpr double max_repeat_rate = 30.0;

// What a player starts with: every key as it is, and besides the cursor
// keys W A S D walk and jump, keypad Enter is Enter.
Settings default_settings();

struct SettingsProblem {
  int line = 0;
  std::string text;
};

struct ReadSettings {
  Settings settings;
  std::vector<SettingsProblem> problems;  // each bad line, ignored
};

// Starts from the defaults; a later line wins over an earlier one.
ReadSettings parse_settings(std::string_view text);

// The file a first run writes: every setting at its default with a comment.
std::string default_settings_text();

// text with the setting NAME's last line changed to VALUE (appended when
// missing); comments and every other line stay as the player left them.
std::string with_setting(std::string_view text, std::string_view name, std::string_view value);

// Host key and gamepad button names a settings file may use.
bool is_host_key_name(std::string_view name);
bool is_pad_button_name(std::string_view name);

// The PC key a host key types: the key map's, else as_is.
Key mapped_key(const std::map<std::string, Key>& keys, const std::string& host_name, Key as_is);

// The keyboard's repeat from the settings, in the platform's units.
std::int64_t typematic_delay_ns(const Settings& settings);
std::int64_t typematic_period_ns(const Settings& settings);

}  // namespace kelpo
