/*
 * Drives the keyboard of a HeadlessPc with typed keys and scripted events, and checks what the
 * reads give, at what time and at which read. An event is due at a tick or at a numbered read;
 * reads and waits move the backend's clock and the read count, and so bring events on. Tests
 * measure by that clock and by keyboard_reads, so call order matters: one extra read shifts what
 * later reads see. Scripts also exist as text, which parse_script reads and script_line and
 * ScriptRecorder write. The last suite checks what a flush leaves of keys typed during a move.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include <sstream>

#include "pc_fixture.h"
#include "platform/stream_sink.h"

namespace kelpo {
namespace {

using testing::at_read;
using testing::at_tick;
using testing::HeadlessPc;
using Kind = ScriptEvent::Kind;

// Of the seventeen keys a to q, the newest two are lost when the buffer is full; those already
// waiting stay in order.
TEST(KeyBuffer, HoldsFifteenKeysAndDropsTheRest) {
  HeadlessPc h;
  for (int i = 0; i < 17; ++i) type_key(h.pc, Key{static_cast<std::uint8_t>('a' + i), 0});
  std::string read;
  for (std::string k = read_key(h.pc); !k.empty(); k = read_key(h.pc)) read += k;
  EXPECT_EQ(read, "abcdefghijklmno");
}

// A flush is fourteen reads, one fewer than a full buffer holds, so a to n go and o remains. Those
// reads count in keyboard_reads, so scripts with @N lines have to allow for them.
TEST(KeyBuffer, FlushLeavesTheFifteenthKey) {
  HeadlessPc h;
  for (int i = 0; i < 15; ++i) type_key(h.pc, Key{static_cast<std::uint8_t>('a' + i), 0});
  flush_keys(h.pc);
  EXPECT_EQ(h.pc.keyboard_reads, 14U);
  EXPECT_EQ(read_key(h.pc), "o");
  EXPECT_EQ(read_key(h.pc), "");
}

TEST(KeyBuffer, KeysReadAsTheirStrings) {
  HeadlessPc h;
  for (Key k : {key_up, key_left, key_right, key_down, key_enter, key_escape, Key{'x', 0}}) type_key(h.pc, k);
  // A cursor key reads as two characters, NUL and a scan code. The explicit length keeps the
  // string from ending at the NUL.
  EXPECT_EQ(read_key(h.pc), std::string("\0H", 2));
  EXPECT_EQ(read_key(h.pc), std::string("\0K", 2));
  EXPECT_EQ(read_key(h.pc), right_key_string);
  EXPECT_EQ(read_key(h.pc), down_key_string);
  EXPECT_EQ(read_key(h.pc), "\r");
  EXPECT_EQ(read_key(h.pc), "\x1b");
  EXPECT_EQ(read_key(h.pc), "x");
  EXPECT_EQ(read_key(h.pc), "");
}

TEST(KeyBuffer, ASingleEmptyReadTakesNoTimeButALoopOfThemDoes) {
  HeadlessPc h({at_tick(3, Kind::Key, key_enter)});
  read_key(h.pc);
  EXPECT_EQ(h.backend.now_ns(), 0);
  // Nothing in the loop moves the clock except read_key itself. If empty reads in a row did not
  // rest, tick 3 would not come and the loop would not end.
  while (read_key(h.pc) != "\r") {
  }
  EXPECT_EQ(ticks_since_start(h.pc), 3U);
}

// Both the time and the number of reads are checked: short fixed rests would also reach tick 10,
// but with more reads.
TEST(Resting, ALoopOfEmptyReadsRestsUntilTheNextTickNotAFixedShortWhile) {
  HeadlessPc h({at_tick(10, Kind::Key, key_enter)});
  std::uint64_t reads = 0;
  while (read_key(h.pc).empty()) ++reads;
  EXPECT_EQ(ticks_since_start(h.pc), 10U);
  // Four reads a tick: three that return at once, one that rests.
  EXPECT_LE(reads, 4U * 10U);
}

TEST(Resting, AKeyAtATimeWakesTheLoopWhenItComes) {
  HeadlessPc h({at_tick(3.5, Kind::Key, key_enter)});
  while (read_key(h.pc).empty()) {
  }
  EXPECT_EQ(h.backend.now_ns(), tick_time_ns(3.5));
}

TEST(Resting, AKeyForTheNextReadWakesTheLoopAtOnce) {
  // Read 4 would rest; the key typed at read 5 ends that rest at once.
  HeadlessPc h({at_read(5, Kind::Key, key_enter)});
  while (read_key(h.pc).empty()) {
  }
  // Four empty reads and the one that gets the key. The clock is still at 0 because the rest at
  // read 4 was cut short before any time passed.
  EXPECT_EQ(h.pc.keyboard_reads, 5U);
  EXPECT_EQ(h.backend.now_ns(), 0);
}

TEST(Resting, ReadsInsideAMoveAndAFlushTakeNoTime) {
  HeadlessPc h;
  // A jump under a ceiling reads three times running; flushes read 14 times.
  for (int i = 0; i < 3; ++i) read_key(h.pc);
  flush_keys(h.pc);
  // The flush starts the count of empty reads afresh. Without that, the first of these would be
  // the fourth in a row and would rest until the next tick.
  for (int i = 0; i < 3; ++i) read_key(h.pc);
  flush_keys(h.pc);
  EXPECT_EQ(h.backend.now_ns(), 0);
  // A fourth empty read in a row is a loop waiting for a key.
  for (int i = 0; i < 3; ++i) read_key(h.pc);
  EXPECT_EQ(h.backend.now_ns(), 0);
  read_key(h.pc);
  EXPECT_EQ(h.backend.now_ns(), tick_time_ns(1));
}

// The wait wants a new press: the a already in the buffer does not end it, the b at tick 5 does.
// Both keys are still there to be read, in order.
TEST(WaitKeyPress, PendingKeysDoNotEndItAndNothingIsConsumed) {
  HeadlessPc h({at_tick(5, Kind::Key, Key{'b', 0})});
  type_key(h.pc, Key{'a', 0});
  wait_key_press(h.pc);
  EXPECT_EQ(ticks_since_start(h.pc), 5U);
  EXPECT_EQ(read_key(h.pc), "a");
  EXPECT_EQ(read_key(h.pc), "b");
}

TEST(WaitKeyChar, APendingKeyEndsItAtOnceAndIsConsumed) {
  HeadlessPc h;
  type_key(h.pc, key_right);
  type_key(h.pc, Key{'z', 0});
  wait_key_char(h.pc);
  EXPECT_EQ(h.backend.now_ns(), 0);
  // The cursor key went whole: no stray scan code is left behind.
  EXPECT_EQ(read_key(h.pc), "z");
}

// wait_key_char counts as a read, so the r meant for read 3 goes to the read after it.
TEST(WaitKeyChar, AnAtNKeyIsSeenByThatRead) {
  HeadlessPc h({at_read(2, Kind::Key, Key{'q', 0}), at_read(3, Kind::Key, Key{'r', 0})});
  EXPECT_EQ(read_key(h.pc), "");  // read 1
  wait_key_char(h.pc);            // read 2 takes the q
  EXPECT_EQ(read_key(h.pc), "r");
}

TEST(Typematic, HeldKeyRepeatsAfterHalfASecondAtTheBiosRate) {
  // Held for two seconds: the key itself, then repeats at 0.5 s + k / 10.9 s.
  const double ticks_per_second = 1193182.0 / 65536.0;
  // The release at two seconds is about tick 36.4. Escape comes at tick 60, long enough after it
  // to show that repeats stop with the release, and it ends the loop below.
  HeadlessPc h({at_tick(0, Kind::Down, key_right), at_tick(2.0 * ticks_per_second, Kind::Up, key_right),
                at_tick(60, Kind::Key, key_escape)});
  int rights = 0;
  std::int64_t first_repeat_ns = -1;
  for (std::string k; (k = read_key(h.pc)) != "\x1b";) {
    if (k == right_key_string) {
      // The first right is the press itself, so the second is the first repeat.
      if (++rights == 2) first_repeat_ns = h.backend.now_ns();
    }
  }
  // 1 + floor((2.0 - 0.5) * 10.9) + 1 = 1 + 16 + 1 repeats at 0.5, ... 1.968 s.
  EXPECT_EQ(rights, 18);
  // The resting loop wakes for the repeat itself.
  EXPECT_EQ(first_repeat_ns, repeat_delay_ns);
}

// Left is pressed twice and not released. The second press must add nothing, and only the typed a
// can have stopped the repeat; otherwise the wait of 40 ticks, about 2.2 s, would leave more lefts
// in the buffer.
TEST(Typematic, HostAutoRepeatIsIgnoredAndANewKeyStopsTheRepeat) {
  HeadlessPc h;
  press_key(h.pc, key_left);
  press_key(h.pc, key_left);  // the host's own repeat
  type_key(h.pc, Key{'a', 0});
  wait_ticks(h.pc, 40);  // two seconds and more
  EXPECT_EQ(read_key(h.pc), left_key_string);
  EXPECT_EQ(read_key(h.pc), "a");
  EXPECT_EQ(read_key(h.pc), "");
}

TEST(Record, KeysAreRecordedAtTheReadThatSeesThem) {
  // Keys typed at times are written as @N lines; replaying those lines
  // gives the same reads. (Not the same times: a blocking read ends at once
  // in the replay, where the recording waited for the key.)
  auto run = [](std::vector<ScriptEvent> script, std::ostream* record) {
    HeadlessPc h(std::move(script));
    // Empty in the replay, which records nothing. The recorder writes through the sink, so the
    // sink is declared first and outlives it.
    std::optional<StreamSink> sink;
    std::optional<ScriptRecorder> recorder;
    if (record != nullptr) h.pc.record_out = &recorder.emplace(sink.emplace(*record));
    std::string seen;
    try {
      for (int pass = 0; pass < 30; ++pass) {
        read_key(h.pc);
        wait_ticks(h.pc, 1);
        if (h.pc.keyboard_reads == 6) wait_key_press(h.pc);
        if (h.pc.keyboard_reads == 9) wait_key_char(h.pc);
        const std::string k = read_key(h.pc);
        // Pairing the read number with its key makes the comparison catch a key that arrives at
        // the wrong read, not just a wrong key.
        seen += std::to_string(h.pc.keyboard_reads) + (k.empty() ? "." : k) + " ";
      }
    } catch (const ProgramEnd&) {
    }
    return seen;
  };
  std::ostringstream recorded;
  const std::string live = run({at_tick(2.5, Kind::Key, Key{'a', 0}), at_tick(7.2, Kind::Key, Key{'b', 0}),
                                at_tick(7.2, Kind::Key, Key{'c', 0}), at_tick(20, Kind::Key, Key{'d', 0})},
                               &recorded);
  std::istringstream script(recorded.str());
  const std::string replayed = run(parse_script(script, "recorded"), nullptr);
  EXPECT_EQ(replayed, live);
  // Two runs that saw no key at all would also compare equal; this rules that out.
  EXPECT_NE(recorded.str().find("key a"), std::string::npos);
}

TEST(Record, ClosingTheWindowEndsTheRecordingAtTheReadUnderWay) {
  HeadlessPc h({at_tick(2, Kind::Quit)});
  std::ostringstream recorded;
  StreamSink sink(recorded);
  ScriptRecorder recorder(sink);
  h.pc.record_out = &recorder;
  type_key(h.pc, Key{'a', 0});
  EXPECT_THROW(wait_key_press(h.pc), ProgramEnd);
  // The wait is the run's first read and does not finish, so both lines carry @1. The a is
  // recorded though nothing consumed it, and before the quit, so a replay has it before it ends.
  EXPECT_EQ(recorded.str(), "@1 key a\n@1 quit\n");
}

struct NameCase {
  const char* name;
  Key key;
};

// Named by its case in test listings.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class KeyNames : public ::testing::TestWithParam<NameCase> {};

// The name must come back unchanged, so a case has to use the spelling key_name gives; a second
// spelling for the same key would fail here.
TEST_P(KeyNames, NameAndKeyRoundTrip) {
  const auto key = key_from_name(GetParam().name);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, GetParam().key);
  EXPECT_EQ(key_name(*key), GetParam().name);
}

// '#' is written by its code because a bare # starts a comment in a script. Keys with no character
// of their own go by scan code.
INSTANTIATE_TEST_SUITE_P(All, KeyNames,
                         ::testing::Values(NameCase{"enter", key_enter}, NameCase{"esc", key_escape},
                                           NameCase{"up", key_up}, NameCase{"right", key_right},
                                           NameCase{"space", key_space}, NameCase{"q", Key{'q', 0}},
                                           NameCase{"chr:35", Key{'#', 0}}, NameCase{"chr:9", Key{9, 0}},
                                           NameCase{"scan:59", Key{0, 59}}));

TEST(Script, ParsesTimesReadsAndCommands) {
  std::istringstream in(
      "# a comment\n"
      "36.4 key enter   # typed\n"
      "@12 down left\n"
      "@12 up left\n"
      "100 shot menu.png\n"
      "200 quit\n");
  const auto events = parse_script(in, "s");
  ASSERT_EQ(events.size(), 5U);
  EXPECT_DOUBLE_EQ(events[0].tick, 36.4);
  EXPECT_TRUE(events[1].at_read);
  EXPECT_EQ(events[1].read, 12U);
  EXPECT_EQ(events[2].kind, ScriptEvent::Kind::Up);
  EXPECT_EQ(events[3].file, "menu.png");
  EXPECT_EQ(events[4].kind, ScriptEvent::Kind::Quit);
}

struct WrittenLine {
  const char* name;
  std::string line;      // what the writer gives
  std::string comment;   // given to it
};

void PrintTo(const WrittenLine& c, std::ostream* out) { *out << c.name; }

class ScriptWriter : public ::testing::TestWithParam<WrittenLine> {};

// Each line is read back, then written again: the writer gives the line it read.
TEST_P(ScriptWriter, WritesWhatTheReaderTakesBackAsTheSameEvent) {
  const WrittenLine& c = GetParam();
  const auto events = parse_script(std::string_view(c.line), "s");
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(script_line(events[0], c.comment), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptWriter,
    ::testing::Values(WrittenLine{"key_at_a_read", "@12 key enter\n", ""},
                      WrittenLine{"time_in_its_fewest_decimals", "36.4 key left\n", ""},
                      WrittenLine{"whole_time", "200 quit\n", ""},
                      WrittenLine{"time_exact_to_the_last_digit", "0.30000000000000004 down right\n", ""},
                      WrittenLine{"held_key", "@7 up scan:59\n", ""},
                      WrittenLine{"hash_key_by_its_code", "@3 key chr:35\n", ""},
                      WrittenLine{"shot", "@9 shot menu.png\n", ""},
                      WrittenLine{"comment", "@1 key space # at rest, from 120 ms\n", "at rest, from 120 ms"},
                      WrittenLine{"comment_kept_on_its_line", "@1 key a # two lines\n", "two\nlines"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs as the suite ScriptWriter, apart from the parameterized cases, which GoogleTest names
// Lines/ScriptWriter.
TEST(ScriptWriter, KeyLinesAtAReadOrATime) {
  EXPECT_EQ(key_line_at_read(5, key_up), "@5 key up\n");
  EXPECT_EQ(key_line_at_tick(77.25, Key{'x', 0}, "the menu"), "77.25 key x # the menu\n");
}

struct PlayOrder {
  const char* name;
  const char* script;
  std::string typed;  // the keys the reads see, in order
};

void PrintTo(const PlayOrder& c, std::ostream* out) { *out << c.name; }

class ScriptOrder : public ::testing::TestWithParam<PlayOrder> {};

TEST_P(ScriptOrder, TimedLinesPlayInTimeOrderAndReadLinesInReadOrder) {
  HeadlessPc h(parse_script(std::string_view(GetParam().script), "s"));
  std::string typed;
  // Each pass waits a tick, so forty passes go beyond tick 30 and read 9, the latest points in the
  // scripts.
  for (int pass = 0; pass < 40; ++pass) {
    typed += read_key(h.pc);
    wait_ticks(h.pc, 1);
  }
  EXPECT_EQ(typed, GetParam().typed);
}

// Times 20, 10 and 5.5 for b, a and c play as "cab". Lines that share a time keep their order in
// the file, so any sorting by time has to be stable.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptOrder,
    ::testing::Values(PlayOrder{"times_in_order", "10 key a\n20 key b\n", "ab"},
                      PlayOrder{"times_out_of_order", "20 key b\n10 key a\n5.5 key c\n", "cab"},
                      PlayOrder{"a_shared_time_in_file_order", "10 key b\n10 key a\n", "ba"},
                      PlayOrder{"reads_out_of_order", "@9 key b\n@3 key a\n", "ab"},
                      PlayOrder{"times_and_reads_mixed", "30 key c\n@3 key a\n12 key b\n", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadScript : public ::testing::TestWithParam<const char*> {};

TEST_P(BadScript, IsRefusedWithItsLineNumber) {
  std::istringstream in(std::string("1 key a\n") + GetParam() + "\n");
  try {
    parse_script(in, "play.txt");
    FAIL() << "accepted: " << GetParam();
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("play.txt:2: ", 0), 0U) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(All, BadScript,
                         ::testing::Values("soon key a", "@0 key a", "-3 key a", "5 press a", "5 key banana",
                                           "5 shot ../escape.png", "5 shot dir/a.png", "5 quit now", "5",
                                           "5 key a b"));

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

// keys_while_moving: a move's keys arrive while it waits for the clock, and
// its flush drops them (the PC's way) or keeps the last for the next read.
struct KeptCase {
  const char* name;
  bool kept;
  std::vector<char> typed_during_move;  // one a tick, while the move waits
  bool ended_by_a_wait = false;         // the last key answered wait_key_press, as at the victory's end
  std::vector<std::string> read_after;  // what the reads after the flush find
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeysWhileMoving : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeysWhileMoving, TheFlushDropsThemOrKeepsTheLastForTheNextRead) {
  const KeptCase& c = GetParam();
  std::vector<ScriptEvent> script;
  double tick = 0.5;
  // Keys fall at ticks 0.5, 1.5 and so on, between whole ticks, so the wait below, one tick longer
  // than their number, takes in all of them.
  for (const char typed : c.typed_during_move) script.push_back(at_tick(tick++, Kind::Key, Key{static_cast<std::uint8_t>(typed), 0}));
  // With one typed key this w is due at tick 6.5, after the two-tick wait, so it is wait_key_press
  // that it ends.
  if (c.ended_by_a_wait) script.push_back(at_tick(tick + 5, Kind::Key, Key{'w', 0}));
  testing::HeadlessPc h(script);
  h.pc.keyboard.keep_last_flushed = c.kept;
  wait_ticks(h.pc, static_cast<float>(c.typed_during_move.size()) + 1.0F);
  if (c.ended_by_a_wait) wait_key_press(h.pc);
  flush_keys(h.pc);
  std::vector<std::string> read;
  // One read more than expected, which must come back empty: this catches a key left over or given
  // twice.
  for (std::size_t i = 0; i < c.read_after.size() + 1; ++i) read.push_back(read_key(h.pc));
  std::vector<std::string> expected = c.read_after;
  expected.push_back("");
  EXPECT_EQ(read, expected);
}

// Of sixteen keys the buffer refuses p, and the flush's fourteen reads stop at n. The o is still
// in the buffer, so keeping the last flushed key must not add the n to it. In the last case w
// ended the wait and was the last key flushed, so neither it nor the earlier a comes back.
INSTANTIATE_TEST_SUITE_P(
    Settings, KeysWhileMoving,
    ::testing::Values(KeptCase{"dropped", false, {'a', 'b'}, false, {}},
                      KeptCase{"kept_the_last", true, {'a', 'b'}, false, {"b"}},
                      KeptCase{"kept_nothing_typed", true, {}, false, {}},
                      KeptCase{"dropped_sixteen_leaves_the_fifteenth", false,
                               {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'}, false, {"o"}},
                      KeptCase{"kept_sixteen_leaves_the_fifteenth_only", true,
                               {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'}, false, {"o"}},
                      KeptCase{"kept_but_not_the_key_that_ended_a_wait", true, {'a'}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo
