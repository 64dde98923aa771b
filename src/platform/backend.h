// What a backend supplies to the emulated PC: time, input and a display.
// The one class hierarchy of the program: the window and the headless run.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace kelpo {

struct Platform;

enum class IdleReason {
  Keyboard,  // a loop of empty keyboard reads within one tick, or a blocking read, resting
  Tick,      // wait_ticks waiting for the counter
  Frame,     // waiting for the next VGA frame
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Emulated time since the program started, in nanoseconds.
  virtual std::int64_t now_ns() = 0;
  // Deliver due host input to the keyboard; present a frame when one is due.
  virtual void pump(Platform& pc) = 0;
  // Yield until deadline_ns or a host event, whichever comes first.
  virtual void idle_until(Platform& pc, std::int64_t deadline_ns, IdleReason reason) = 0;
  // Called at the start of the n-th keyboard read (from 1), before it looks.
  virtual void keyboard_read(Platform& /*pc*/, std::uint64_t /*n*/) {}
  // After an error report has been shown: the window waits for a key.
  virtual void error_pause(Platform& /*pc*/) {}
};

// Keys entering the emulated keyboard, at the backend's present time.
void press_key(Platform& pc, Key key);    // down
void release_key(Platform& pc, Key key);  // up
void type_key(Platform& pc, Key key);     // down and up at once
// The window closed: a recording ends there too, at the read that was under way.
void record_quit(Platform& pc);

// As the program opens a file. A PC's screen shows what was drawn while its
// disk turns; a backend that puts the screen up only at its waits may put it
// up here. Does nothing unless a backend's program defines its own.
void opening_file(Platform& pc);

}  // namespace kelpo
