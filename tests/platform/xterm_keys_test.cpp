// SPDX-License-Identifier: MIT
#include "platform/xterm_keys.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/program_end.h"

namespace cord {
namespace {

// Expected keys are written as C for a character code and X for a scan code, so C(72) is the
// letter H and X(72) the up arrow.
KeyPress C(uint8_t c) { return KeyPress::Char(c); }
KeyPress X(uint8_t scan) { return KeyPress::Extended(scan); }

// Turns keys into one text, so that a mismatch prints both lists in full. The letter keeps kinds
// with the same number apart: 'a' and the up arrow give "C97 X72 ", and a key of neither kind
// starts with B.
std::string Describe(const std::vector<KeyPress>& keys) {
  std::string out;
  for (const KeyPress& k : keys) {
    out += k.kind == KeyPress::Kind::kCharacter  ? "C"
           : k.kind == KeyPress::Kind::kExtended ? "X"
                                                 : "B";
    out += std::to_string(k.code) + " ";
  }
  return out;
}

// Everything `bytes` decode to as a complete input, and the dropped count.
std::vector<KeyPress> DecodeAll(std::string_view bytes, int* dropped = nullptr) {
  XtermKeyDecoder decoder;
  decoder.Feed(bytes);
  // Settling says that no more bytes will come, which decides what is still held: a lone Esc
  // becomes a key, a cut-off control sequence vanishes and a cut-off UTF-8 character counts as
  // dropped.
  decoder.Settle();
  std::vector<KeyPress> keys;
  while (std::optional<KeyPress> k = decoder.Take()) keys.push_back(*k);
  if (dropped != nullptr) *dropped = decoder.TakeDropped();
  return keys;
}

// The dropped count covers text that has no key, not key sequences without a use, which vanish
// uncounted. A valid character outside the code page counts once (the euro sign and the emoji give
// 2), while stray or overlong bytes count one by one, so the six bytes of the overlong and
// surrogate case give 6.
struct DecodeCase {
  const char* name;
  // A std::string rather than a C string, since the input may hold a NUL byte, which would end a
  // plain literal early.
  std::string bytes;
  std::vector<KeyPress> keys;
  int dropped = 0;
};

const std::vector<DecodeCase>& DecodeCases() {
  // Some literals are split after \x1b because a hex escape takes in every hex digit that follows:
  // "\x1bA" would be one escape, not Esc and A. In the cursor and function key rows the number
  // after the semicolon is the modifier, 2 for Shift, 3 for Alt and 5 for Ctrl, so "\x1b[1;5D" is
  // Ctrl with the left arrow and gives X(115).
  static const std::vector<DecodeCase> cases = {
      // Characters.
      {"ascii", "aZ ~", {C('a'), C('Z'), C(' '), C('~')}},
      {"controls", "\r\n\t\x03\x08\x1a", {C(13), C(10), C(9), C(3), C(8), C(26)}},
      {"delete is backspace", "\x7f", {C(8)}},
      {"nul is ctrl-2", std::string(1, '\0'), {X(3)}},
      {"utf8 to cp437", "é☺αÿ\u00a0", {C(130), C(1), C(224), C(152), C(255)}},
      {"no cp437 code", "a€b😀", {C('a'), C('b')}, 2},
      {"invalid utf8", "\x80x\xc3(\xff\xc0\xaf", {C('x'), C('(')}, 5},
      {"overlong and surrogate", "\xe0\x80\x80\xed\xa0\x80", {}, 6},
      {"cut-off utf8 at end", "a\xe2\x98", {C('a')}, 1},
      // Esc alone and Alt keys.
      {"lone esc at end", "\x1b", {C(27)}},
      {"two escs", "\x1b\x1b", {C(27), C(27)}},
      {"esc then sequence", "\x1b\x1b[A", {C(27), X(72)}},
      {"alt letters",
       "\x1bq\x1b"
       "A\x1bm\x1bz",
       {X(16), X(30), X(50), X(44)}},
      {"alt digits minus equals",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0\x1b-\x1b=",
       {X(120), X(128), X(129), X(130), X(131)}},
      {"alt enter and backspace discarded", "\x1b\r\x1b\x7f\x1b,x", {C('x')}},
      {"alt non-ascii discarded", "\x1b\xc3\xa9y", {C('y')}},
      {"esc O alone is alt-o", "\x1bO", {X(24)}},
      {"esc O then non-final is alt-o", "\x1bO!", {X(24), C('!')}},
      // Cursor keys, plain, shifted and with Ctrl.
      {"csi arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {X(72), X(80), X(75), X(77)}},
      {"ss3 arrows",
       "\x1bOA\x1bOB\x1bOD\x1bOC\x1bOH\x1bOF",
       {X(72), X(80), X(75), X(77), X(71), X(79)}},
      {"csi home end",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {X(71), X(79), X(71), X(79), X(71), X(79)}},
      {"editing block", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X(82), X(83), X(73), X(81)}},
      {"shift keeps the key", "\x1b[1;2A\x1b[1;2D\x1b[5;2~", {X(72), X(75), X(73)}},
      {"ctrl cursor keys",
       "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
       {X(115), X(116), X(117), X(118), X(119), X(132)}},
      {"rxvt forms", "\x1bOd\x1bOc\x1b[5^\x1b[a\x1b[2$", {X(115), X(116), X(132), X(72), X(82)}},
      {"no pc meaning discarded",
       "\x1b[1;5A\x1b[1;5B\x1b[1;3D\x1b[3;5~\x1b[1;6D\x1b[1;2Dz",
       {X(75), C('z')}},
      {"shift-tab", "\x1b[Z", {X(15)}},
      // Function keys.
      {"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {X(59), X(60), X(61), X(62)}},
      {"f5-f12",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {X(63), X(64), X(65), X(66), X(67), X(68), X(133), X(134)}},
      {"vt220 f1-f4", "\x1b[11~\x1b[14~", {X(59), X(62)}},
      {"linux console f1 f5", "\x1b[[A\x1b[[E", {X(59), X(63)}},
      {"shift f keys", "\x1b[1;2P\x1b[21;2~\x1b[23;2~\x1b[24;2~", {X(84), X(93), X(135), X(136)}},
      {"ctrl f keys", "\x1b[1;5Q\x1b[21;5~\x1b[23;5~\x1b[24;5~", {X(95), X(103), X(137), X(138)}},
      {"alt f keys", "\x1b[1;3R\x1b[21;3~\x1b[23;3~\x1b[24;3~", {X(106), X(113), X(139), X(140)}},
      {"old xterm ss3 modifier", "\x1bO2P\x1bO5S", {X(84), X(97)}},
      {"ctrl-shift f key discarded", "\x1b[1;6P\x1b[15;4~", {}},
      // Keypad in application mode.
      {"keypad", "\x1bOM\x1bOp\x1bOy\x1bOk\x1bOn", {C(13), C('0'), C('9'), C('+'), C('.')}},
      // Sequences of no use.
      {"unknown sequences", "\x1b[99~\x1b[?1h\x1b[1;2;3A\x1b[ q\x1b[<0;1;2M\x1b[200~k", {C('k')}},
      {"cut-off csi at end", "x\x1b[1;5", {C('x')}},
      {"broken-off csi", "\x1b[1\x03", {C(3)}},
  };
  return cases;
}

TEST(XtermKeyDecoderTest, DecodesTable) {
  for (const DecodeCase& c : DecodeCases()) {
    // Starts at -1, which no case expects, so a count that is never written fails the test.
    int dropped = -1;
    std::vector<KeyPress> keys = DecodeAll(c.bytes, &dropped);
    EXPECT_EQ(Describe(keys), Describe(c.keys)) << c.name;
    EXPECT_EQ(dropped, c.dropped) << c.name;
  }
}

// Bytes arriving one at a time decode the same as all at once.
TEST(XtermKeyDecoderTest, BytewiseFeedingMatchesTable) {
  for (const DecodeCase& c : DecodeCases()) {
    XtermKeyDecoder decoder;
    std::vector<KeyPress> keys;
    for (char b : c.bytes) {
      // Keys are taken after each byte, so one given out too early shows up. For "\x1b[A" nothing
      // may come before the A; an Esc released at the first byte would give three characters
      // instead of X(72).
      decoder.Feed(std::string_view(&b, 1));
      while (std::optional<KeyPress> k = decoder.Take()) keys.push_back(*k);
    }
    // Settling comes once, after the last byte. Done inside the loop, it would turn the first byte
    // of each sequence into an Esc key.
    decoder.Settle();
    while (std::optional<KeyPress> k = decoder.Take()) keys.push_back(*k);
    EXPECT_EQ(Describe(keys), Describe(c.keys)) << c.name;
    // The count is taken only here, so it has to add up over all the single-byte feeds.
    EXPECT_EQ(decoder.TakeDropped(), c.dropped) << c.name;
  }
}

// Complete keys come out at once while an unfinished sequence stays inside: the first feed gives
// the a and holds "\x1b[1;", and "5D" then completes it to X(115).
TEST(XtermKeyDecoderTest, HoldsIncompleteSequenceUntilSettled) {
  XtermKeyDecoder decoder;
  decoder.Feed("a\x1b[1;");
  EXPECT_EQ(decoder.Take(), C('a'));
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Incomplete());
  decoder.Feed("5D");
  EXPECT_FALSE(decoder.Incomplete());
  EXPECT_EQ(decoder.Take(), X(115));

  // An Esc at the end of the input may be the key itself or the start of a sequence, so it is held
  // until Settle decides.
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Settle();
  EXPECT_EQ(decoder.Take(), C(27));
  EXPECT_FALSE(decoder.Incomplete());
}

TEST(XtermKeyDecoderTest, ResetForgetsEverything) {
  XtermKeyDecoder decoder;
  // Leaves all three kinds of state behind: keys not yet taken, a dropped euro sign and an open
  // control sequence. Reset has to clear each of them.
  decoder.Feed("ab€\x1b[");
  decoder.Reset();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Incomplete());
  EXPECT_EQ(decoder.TakeDropped(), 0);
  decoder.Feed("A");  // not the end of a CSI sequence any more
  EXPECT_EQ(decoder.Take(), C('A'));
}

// A value comes back only when the text is exactly one key. Two characters, a sequence without a
// meaning and an empty text all give nullopt.
TEST(XtermKeyDecoderTest, DecodeKeySequence) {
  EXPECT_EQ(DecodeKeySequence("\x1b[1;5D"), X(115));
  EXPECT_EQ(DecodeKeySequence("\x1b[1;2P"), X(84));
  EXPECT_EQ(DecodeKeySequence("\x1b"), C(27));
  EXPECT_EQ(DecodeKeySequence("ab"), std::nullopt);
  EXPECT_EQ(DecodeKeySequence("\x1b[1;5A"), std::nullopt);
  EXPECT_EQ(DecodeKeySequence(""), std::nullopt);
}

// Only a plain whole number from 0 to 10000 is taken. A sign, a blank, a unit, a larger number or
// one too long for an integer falls back to the default wait, as an unset or empty value does.
TEST(EscapeWaitTest, EscdelayValues) {
  struct Case {
    const char* value;
    int ms;
  };
  const Case cases[] = {
      {nullptr, kEscapeWaitMs},
      {"", kEscapeWaitMs},
      {"0", 0},
      {"300", 300},
      {"10000", 10000},
      {"10001", kEscapeWaitMs},
      {"-5", kEscapeWaitMs},
      {"25ms", kEscapeWaitMs},
      {" 40", kEscapeWaitMs},
      {"abc", kEscapeWaitMs},
      {"99999999999999999999", kEscapeWaitMs},
  };
  for (const Case& c : cases) {
    // The unset case needs its own label, because streaming a null C string is undefined.
    EXPECT_EQ(EscapeWaitFrom(c.value), c.ms) << (c.value == nullptr ? "(unset)" : c.value);
  }
}

// A pipe feeding a StreamKeySource.
class StreamKeySourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    // The writer thread uses the pipe's write end, so it must finish before that end is closed. A
    // thread still joinable at its destruction would also end the whole test program.
    if (writer_.joinable()) writer_.join();
    CloseWriter();
    close(fds_[0]);
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    // The -1 marks the end as closed, so TearDown can call this again after a test has done so,
    // without closing a descriptor number that may belong to something else by then.
    fds_[1] = -1;
  }
  int read_fd() const { return fds_[0]; }

  int fds_[2] = {-1, -1};
  std::thread writer_;
};

// The end of input settles the held Esc into a key first. Then comes one Break, and after that
// both Next and Poll throw.
TEST_F(StreamKeySourceTest, EndOfInputIsBreakThenTerminated) {
  StreamKeySource keys(read_fd());
  Send("a\x1b[A\x1b");
  CloseWriter();
  EXPECT_EQ(keys.Next(), C('a'));
  EXPECT_EQ(keys.Next(), X(72));
  EXPECT_EQ(keys.Next(), C(27));
  EXPECT_EQ(keys.Next(), KeyPress::Break());
  EXPECT_THROW(keys.Next(), Terminated);
  EXPECT_THROW(keys.Poll(), Terminated);
}

TEST_F(StreamKeySourceTest, PollAtEndOfInputEndsToo) {
  StreamKeySource keys(read_fd());
  CloseWriter();
  EXPECT_EQ(keys.Poll(), KeyPress::Break());
  EXPECT_THROW(keys.Poll(), Terminated);
}

// Ten empty polls must take at least 20 ms together, about 2 ms each, so a loop around Poll does
// not use up the processor. The upper limit keeps the wait short enough for a program that polls
// while it works.
TEST_F(StreamKeySourceTest, PollWaitsOnlyBriefly) {
  StreamKeySource keys(read_fd());
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(keys.Poll(), std::nullopt);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(20)) << "a poll must not spin";
  EXPECT_LT(elapsed, std::chrono::milliseconds(500));
  Send("\x1b[15~");
  EXPECT_EQ(keys.Poll(), X(63));
}

// Next has to wait through the 5 ms gap. Giving up on the first half would discard it and leave 5
// and C as typed characters.
TEST_F(StreamKeySourceTest, SequenceSplitAcrossWritesIsJoined) {
  StreamKeySource keys(read_fd());
  writer_ = std::thread([this] {
    Send("\x1b[1;");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Send("5C");
  });
  EXPECT_EQ(keys.Next(), X(116));
}

TEST_F(StreamKeySourceTest, EscFollowedLateIsTheEscKey) {
  StreamKeySource keys(read_fd());
  writer_ = std::thread([this] {
    Send("\x1b");
    // Ten times the wait leaves a wide margin on a slow machine. Had the x come in time, the two
    // bytes would be read as one Alt key.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * kEscapeWaitMs));
    Send("x");
  });
  EXPECT_EQ(keys.Next(), C(27));
  EXPECT_EQ(keys.Next(), C('x'));
}

TEST_F(StreamKeySourceTest, FlushesOutputBeforeBlocking) {
  int waits = 0;
  // The callback runs before the source blocks for input. The counter is declared before the
  // source, so it outlives the callback that refers to it.
  StreamKeySource keys(read_fd(), [&waits] { ++waits; });
  Send("ab");
  EXPECT_EQ(keys.Next(), C('a'));
  EXPECT_EQ(keys.Next(), C('b'));
  EXPECT_EQ(waits, 0) << "no wait while keys are at hand";
  writer_ = std::thread([this] {
    // The delay makes Next find the pipe empty and really wait, which must call the callback once.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Send("c");
  });
  EXPECT_EQ(keys.Next(), C('c'));
  EXPECT_EQ(waits, 1);
}

// Taking the a may already have read b and c from the pipe, so Discard has to drop the keys held
// in memory as well as unread bytes. The source stays usable, as the d shows.
TEST_F(StreamKeySourceTest, DiscardDropsTypeAhead) {
  StreamKeySource keys(read_fd());
  Send("abc");
  EXPECT_EQ(keys.Next(), C('a'));
  keys.Discard();
  EXPECT_EQ(keys.Poll(), std::nullopt);
  Send("d");
  EXPECT_EQ(keys.Next(), C('d'));
}

}  // namespace
}  // namespace cord
