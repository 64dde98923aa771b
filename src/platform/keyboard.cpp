// The BIOS keyboard buffer: keys enter on key down and by typematic repeat,
// the program takes them out with read_key and friends.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <system_error>

#include "platform/backend.h"
#include "platform/decimal.h"
#include "platform/platform.h"

namespace kelpo {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr NamedKey named_keys[] = {
    {"enter", key_enter}, {"esc", key_escape}, {"up", key_up},       {"down", key_down},
    {"left", key_left},   {"right", key_right}, {"space", key_space},
};

std::optional<int> number_after(std::string_view text, std::string_view prefix) {
  if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) return std::nullopt;
  const auto value = parse_whole<int>(text.substr(prefix.size()));
  if (!value || *value < 0 || *value > 255) return std::nullopt;
  return value;
}

// record(recorder, read): false when the recorder could not keep it.
template <typename Record>
void record_line(Platform& pc, Record record) {
  if (pc.record_out == nullptr) return;
  // A key that arrives while a blocking read waits belongs to that read;
  // otherwise the next read is the first to see it.
  const std::uint64_t read = pc.in_blocking_read ? pc.keyboard_reads : pc.keyboard_reads + 1;
  if (!record(*pc.record_out, read)) {
    pc.record_out = nullptr;
    throw OutputError("cannot write the recording: " + std::generic_category().message(errno));
  }
}

void enter_key(Platform& pc, Key key) {
  ++pc.keyboard.presses;
  if (pc.keyboard.buffer.size() >= key_buffer_size) return;  // the BIOS beeps and drops it
  pc.keyboard.buffer.push_back(key);
  pc.keyboard.last_key_answered_wait = pc.keyboard.waiting_for_key;
  record_line(pc, [key](KeyRecorder& recorder, std::uint64_t read) { return recorder.key(read, key); });
}

// Typematic repeat of the key held last, computed from the time it went down.
void update_repeat(Platform& pc) {
  Keyboard& kb = pc.keyboard;
  if (!kb.repeating) return;
  const std::int64_t now = pc.host.now_ns();
  while (kb.next_repeat_ns <= now) {
    enter_key(pc, *kb.repeating);
    kb.next_repeat_ns += kb.period_ns;
  }
}

// What every keyboard read does first: count itself, let the backend and
// the repeat deliver what is due. Keys delivered here are seen by this read;
// for a blocking read, so are those that come while it waits.
void begin_read(Platform& pc, bool blocking) {
  ++pc.keyboard_reads;
  pc.in_blocking_read = true;
  pc.host.keyboard_read(pc, pc.keyboard_reads);
  pc.host.pump(pc);
  update_repeat(pc);
  pc.in_blocking_read = blocking;
}

// A loop of empty reads rests until something can have changed: the next
// tick, or the next repeat of a held key. The backend wakes sooner for host
// input and for a present that a changed screen needs.
void idle_on_keyboard(Platform& pc) {
  std::int64_t until = next_tick_time_ns(pc);
  if (pc.keyboard.repeating) until = std::min(until, pc.keyboard.next_repeat_ns);
  pc.host.idle_until(pc, until, IdleReason::Keyboard);
  pc.host.pump(pc);
  update_repeat(pc);
}

// The moves read the keyboard up to three times in a row without waiting
// (a jump blocked by a ceiling); more empty reads than that within one tick
// are a loop waiting for a key.
constexpr int empty_reads_before_rest = 3;

std::optional<Key> take_key(Platform& pc, bool in_flush) {
  begin_read(pc, false);
  Keyboard& kb = pc.keyboard;
  if (!kb.buffer.empty()) {
    const Key key = kb.buffer.front();
    kb.buffer.pop_front();
    pc.empty_reads = 0;
    return key;
  }
  // A flush never waits, and what follows it starts afresh.
  if (in_flush) {
    pc.empty_reads = 0;
    return std::nullopt;
  }
  const std::uint64_t tick = ticks_since_start(pc);
  if (tick != pc.empty_reads_tick) {
    pc.empty_reads_tick = tick;
    pc.empty_reads = 0;
  }
  if (++pc.empty_reads > empty_reads_before_rest) idle_on_keyboard(pc);
  return std::nullopt;
}

}  // namespace

std::string key_string(Key key) {
  if (key.ascii != 0) return std::string(1, static_cast<char>(key.ascii));
  return std::string{'\0', static_cast<char>(key.scan)};
}

std::optional<Key> key_from_name(std::string_view name) {
  for (const auto& named : named_keys) {
    if (name == named.name) return named.key;
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return Key{static_cast<std::uint8_t>(name[0]), 0};
  if (auto code = number_after(name, "chr:"); code && *code != 0) return Key{static_cast<std::uint8_t>(*code), 0};
  if (auto code = number_after(name, "scan:")) return Key{0, static_cast<std::uint8_t>(*code)};
  return std::nullopt;
}

std::string key_name(Key key) {
  for (const auto& named : named_keys) {
    if (key_string(key) == key_string(named.key)) return std::string(named.name);
  }
  if (key.ascii > ' ' && key.ascii < 127 && key.ascii != '#') return std::string(1, static_cast<char>(key.ascii));
  if (key.ascii != 0) return "chr:" + std::to_string(key.ascii);
  return "scan:" + std::to_string(key.scan);
}

void record_quit(Platform& pc) {
  record_line(pc, [](KeyRecorder& recorder, std::uint64_t read) { return recorder.quit(read); });
}

void press_key(Platform& pc, Key key) {
  Keyboard& kb = pc.keyboard;
  // Host auto-repeat arrives as further downs of a held key: the repeat is ours.
  if (std::find(kb.held.begin(), kb.held.end(), key) != kb.held.end()) return;
  update_repeat(pc);
  kb.held.push_back(key);
  enter_key(pc, key);
  kb.repeating = key;
  kb.next_repeat_ns = pc.host.now_ns() + kb.delay_ns;
}

void release_key(Platform& pc, Key key) {
  Keyboard& kb = pc.keyboard;
  update_repeat(pc);
  kb.held.erase(std::remove(kb.held.begin(), kb.held.end(), key), kb.held.end());
  if (kb.repeating == key) kb.repeating.reset();
}

void type_key(Platform& pc, Key key) {
  update_repeat(pc);
  // A new key stops the typematic repeat of the one held before, as on a PC.
  pc.keyboard.repeating.reset();
  enter_key(pc, key);
}

std::string read_key(Platform& pc) {
  const auto key = take_key(pc, false);
  return key ? key_string(*key) : std::string();
}

void flush_keys(Platform& pc) {
  std::optional<Key> last;
  for (int i = 0; i < flush_key_reads; ++i) {
    if (auto key = take_key(pc, true)) last = key;
  }
  Keyboard& kb = pc.keyboard;
  // Kept only when it was the last key in: a later one is still pending anyway.
  if (kb.keep_last_flushed && last && kb.buffer.empty() && !kb.last_key_answered_wait) kb.buffer.push_front(*last);
}

void wait_key_press(Platform& pc) {
  const std::uint64_t before = pc.keyboard.presses;
  pc.keyboard.waiting_for_key = true;
  begin_read(pc, true);
  while (pc.keyboard.presses == before) idle_on_keyboard(pc);
  pc.in_blocking_read = false;
  pc.keyboard.waiting_for_key = false;
}

void wait_key_char(Platform& pc) {
  pc.keyboard.waiting_for_key = true;
  begin_read(pc, true);
  while (pc.keyboard.buffer.empty()) idle_on_keyboard(pc);
  pc.keyboard.buffer.pop_front();
  pc.in_blocking_read = false;
  pc.keyboard.waiting_for_key = false;
}

}  // namespace kelpo
