// A player for tests: a backend on a virtual clock that types keys when the
// game asks for them. It knows the top of every pass of the stage loop (the
// game counts its passes) and answers the screens that wait for a key by the
// trace line that announced them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/stream_sink.h"

namespace kelpo::testing {

// An output stream whose text can be read while it is being written.
class TextSink : public std::streambuf {
 public:
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) text.push_back(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize count) override {
    text.append(s, static_cast<std::size_t>(count));
    return count;
  }
};

class Bot : public Backend {
  TextSink sink_;  // first: the trace stream below writes into it

 public:
  // Keys for the top of a pass, given the game as that read begins.
  using PassKeys = std::function<std::vector<Key>(const Game&)>;

  std::int64_t now_ns() override { return now_; }
  void pump(Platform& /*pc*/) override {}

  void idle_until(Platform& /*pc*/, std::int64_t deadline_ns, IdleReason reason) override {
    now_ = std::max(now_, deadline_ns);
    if (reason != IdleReason::Keyboard) {
      idle_reads_ = 0;  // the game is animating, not waiting for a key
      return;
    }
    // Ten seconds of resting reads with nothing left to type: the game
    // waits for a player who has gone.
    if (++idle_reads_ > 200) throw ProgramEnd{0};
  }

  void keyboard_read(Platform& pc, std::uint64_t n) override {
    scan_trace();
    std::vector<Key> keys;
    if (auto it = at_read.find(n); it != at_read.end()) keys = it->second;
    if (game != nullptr && game->passes != seen_passes_) {
      seen_passes_ = game->passes;
      if (pass_keys) keys = pass_keys(*game);
    } else if (pending_answer_) {
      keys.push_back(answers.front().second);
      answers.pop_front();
      pending_answer_ = false;
    }
    for (Key key : keys) type_key(pc, key);
    if (!keys.empty()) idle_reads_ = 0;
  }

  // Events of the trace, in order, without their ticks.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    std::istringstream in(sink_.text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }

  Game* game = nullptr;
  PassKeys pass_keys;
  std::map<std::uint64_t, std::vector<Key>> at_read;  // keys typed during the N-th keyboard read
  // When a trace event beginning with the text appears, the next keyboard
  // read that is not the top of a pass gets the key.
  std::deque<std::pair<std::string, Key>> answers;
  std::ostream trace{&sink_};
  StreamSink trace_sink{trace};  // the platform's trace_out
  const std::string& trace_text() const { return sink_.text; }

 private:
  void scan_trace() {
    const std::string& text = sink_.text;
    for (std::size_t end; (end = text.find('\n', scanned_)) != std::string::npos; scanned_ = end + 1) {
      const std::size_t event = text.find(' ', scanned_) + 1;
      if (!pending_answer_ && !answers.empty() && text.compare(event, answers.front().first.size(),
                                                               answers.front().first) == 0) {
        pending_answer_ = true;
      }
    }
  }


  std::int64_t now_ = 0;
  int idle_reads_ = 0;
  std::uint64_t seen_passes_ = 0;
  std::size_t scanned_ = 0;
  bool pending_answer_ = false;
};

// Pass keys from a text, one character a pass from the first pass of the run:
// R right, L left, U up, E Esc, A Enter, '.' nothing; "(RU)" types both at once.
inline Bot::PassKeys keys_per_pass(const std::string& text) {
  std::vector<std::vector<Key>> passes;
  bool group = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c == '(') {
      group = true;
      passes.emplace_back();
      continue;
    }
    if (c == ')') {
      group = false;
      continue;
    }
    if (!group) passes.emplace_back();
    switch (c) {
      case 'R': passes.back().push_back(key_right); break;
      case 'L': passes.back().push_back(key_left); break;
      case 'U': passes.back().push_back(key_up); break;
      case 'E': passes.back().push_back(key_escape); break;
      case 'A': passes.back().push_back(key_enter); break;
      default: break;
    }
  }
  return [passes](const Game& game) {
    const std::size_t index = static_cast<std::size_t>(game.passes) - 1;
    return index < passes.size() ? passes[index] : std::vector<Key>{};
  };
}

}  // namespace kelpo::testing
