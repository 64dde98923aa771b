// The BIOS keyboard buffer, with typematic repeat computed from key up/down.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace kelpo {

// What one keystroke puts in the buffer: a character, or 0 and a scan code.
struct Key {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

inline constexpr Key key_enter{13, 28};
inline constexpr Key key_escape{27, 1};
inline constexpr Key key_space{32, 57};
inline constexpr Key key_up{0, 72};
inline constexpr Key key_left{0, 75};
inline constexpr Key key_right{0, 77};
inline constexpr Key key_down{0, 80};

// The strings read_key returns for them.
inline const std::string up_key_string{'\0', 'H'};
inline const std::string left_key_string{'\0', 'K'};
inline const std::string right_key_string{'\0', 'M'};
inline const std::string down_key_string{'\0', 'P'};
inline const std::string enter_key_string{'\r'};
inline const std::string escape_key_string{'\x1b'};

std::string key_string(Key key);

// Script and recording names: enter, esc, up, down, left, right, space, one
// printable character, chr:N, scan:N.
std::optional<Key> key_from_name(std::string_view name);
std::string key_name(Key key);

inline constexpr std::size_t key_buffer_size = 15;
inline constexpr std::int64_t repeat_delay_ns = 500'000'000;
inline constexpr std::int64_t repeat_period_ns = 91'743'119;  // about 10.9 a second

struct Keyboard {
  std::deque<Key> buffer;       // at most key_buffer_size; further keys are dropped
  std::uint64_t presses = 0;    // key downs and repeats so far (ends wait_key_press)
  // The key that repeats while held: the last one pressed, until released.
  std::optional<Key> repeating;
  std::int64_t next_repeat_ns = 0;
  // The typematic delay and period; a player may set them, within what a PC keyboard allows.
  std::int64_t delay_ns = repeat_delay_ns;
  std::int64_t period_ns = repeat_period_ns;
  std::deque<Key> held;
  // A player's choice: a flush keeps the last key typed while the program was
  // busy (not one that answered a wait for a key) for the next read.
  bool keep_last_flushed = false;
  bool waiting_for_key = false;         // inside wait_key_press / wait_key_char
  bool last_key_answered_wait = false;  // the key that entered last came during such a wait
};

}  // namespace kelpo
