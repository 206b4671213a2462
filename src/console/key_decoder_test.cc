/*
 * Checks how raw terminal bytes become keys, first on the decoder alone and then through the two
 * key sources that read a file descriptor. The decoder tests feed bytes directly and stand in for
 * the Esc wait by calling timeOut themselves. The source tests write to a real pipe from the same
 * thread, so the bytes must be put, or the write end closed, before a wait that depends on them.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/key_source.h"
#include "console/piped_keys.h"
#include "console/tty_keys.h"

namespace tavrin {
namespace {

// The braces build a two-byte string, zero byte included, in the same form as emitScan queues it.
std::string scan(char code) { return std::string{'\0', code}; }
const std::string kEscKey = "\x1b", kBackspace = "\b", kEnter = "\r";

// Keys are drained only while hasKey holds, since takeKey reads the front of the queue unchecked.
// Unfinished bytes stay in the decoder for the next call.
std::vector<std::string> decode(KeyDecoder& decoder, std::string_view bytes, bool timeOut) {
  decoder.feed(bytes);
  if (timeOut) decoder.timeOut();
  std::vector<std::string> keys;
  while (decoder.hasKey()) keys.push_back(decoder.takeKey());
  return keys;
}

TEST(KeyDecoder, TerminalBytesBecomeKeys) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
    bool timeOut = false;  // nothing more comes within the Esc wait
  };
  // Some values traced: "[15~" gives 59 + 15 - 11 = 63 and "[21~" gives 59 + 5 + 21 - 17 = 68. In
  // "[3;2~" the number stops at the semicolon, leaving 3, which is Delete. Esc followed by "x"
  // needs no time-out, because the second byte already rules out a sequence.
  const std::vector<Case> cases = {
      {"ab\r", {"a", "b", kEnter}},
      {"\x7f\x08", {kBackspace, kBackspace}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
      {"\x1bOA\x1bOD", {scan(kScanUp), scan(kScanLeft)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {scan(71), scan(79), scan(71), scan(79)}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {scan(71), scan(79), scan(71), scan(79)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {scan(82), scan(83), scan(73), scan(81)}},
      {"\x1bOP\x1bOS\x1b[11~\x1b[15~", {scan(59), scan(62), scan(59), scan(63)}},
      {"\x1b[17~\x1b[21~\x1b[24~", {scan(64), scan(68), scan(static_cast<char>(134))}},
      {"\x1b[[A\x1b[[E", {scan(59), scan(63)}},      // the Linux console's F1 and F5
      {"\x1b[1;5C\x1b[3;2~", {scan(77), scan(83)}},  // with modifiers
      {"\x1b[Z", {scan(15)}},                        // Shift-Tab
      {"\x1b[99~\x1b[200~x", {"x"}},                 // unknown sequences are no keys
      {"\x1b", {kEscKey}, true},
      {"\x1b\x1b", {kEscKey, kEscKey}, true},
      {"\x1bx", {kEscKey, "x"}},
      {"\x1b[", {kEscKey, "["}, true},
      // Typed characters arrive as their UTF-8 bytes, whatever code page 437 holds.
      {"\xC3\xA9\xE2\x94\x82\xE2\x82\xAC\xF0\x9F\x98\x80",
       {"\xC3\xA9", "\xE2\x94\x82", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},  // é │ € 😀
      {"\xE0\x80\x80"
       "a",
       {"a"}},  // an overlong form is no key
      {"\xC3"
       "a\xA9",
       {"a"}},  // a character cut short, a stray continuation byte
      {std::string("a\0b", 3), {"a", "b"}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(true);
    EXPECT_EQ(decode(decoder, c.bytes, c.timeOut), c.keys) << testing::PrintToString(c.bytes);
    // Bytes left pending here would be joined to the next key typed.
    EXPECT_FALSE(decoder.incomplete()) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, SequencesMayArriveInPieces) {
  KeyDecoder decoder(true);
  EXPECT_TRUE(decode(decoder, "\x1b", false).empty());
  EXPECT_TRUE(decoder.incomplete());
  EXPECT_TRUE(decode(decoder, "[", false).empty());
  // One feed both completes Page Up and begins a character, whose first byte has to survive until
  // the next call.
  EXPECT_EQ(decode(decoder, "5~\xE2", false), std::vector<std::string>{scan(kScanPageUp)});
  EXPECT_EQ(decode(decoder, "\x94\x82", false), std::vector<std::string>{"\xE2\x94\x82"});
}

// With UTF-8 off, the two bytes of a character come out as two keys, and 0x15 becomes 8 because it
// was passed as the erase character.
TEST(KeyDecoder, TheTerminalsEraseKeyIsBackspaceAndOtherLocalesGiveRawBytes) {
  KeyDecoder decoder(false, 0x15);
  EXPECT_EQ(decode(decoder, "\x15\xC3\xA9", false),
            (std::vector<std::string>{kBackspace, "\xC3", "\xA9"}));
}

// Declared before the key source in each test, so it is destroyed after it and the descriptor
// stays open for as long as the source lives.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    closeWriteEnd();
    ::close(fds[0]);
  }
  void put(std::string_view bytes) {
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriteEnd() {
    if (fds[1] >= 0) ::close(fds[1]);
    // Marks the end as closed, so that the destructor does not close the same descriptor number
    // again.
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST(PipedKeys, EveryByteIsAKeyAndEachLineEndOneEnter) {
  Pipe pipe;
  PipedKeys keys(pipe.fds[0]);
  EXPECT_EQ(keys.poll(), "");  // nothing typed yet
  pipe.put("x\r");
  EXPECT_EQ(keys.wait(), "x");
  EXPECT_EQ(keys.wait(), kEnter);
  pipe.put("\ny\n\r\n\x1b[A\x7f\x08");  // the LF of a CR LF cut between two reads
  pipe.closeWriteEnd();
  // The leading LF gives no key, as it belongs to the CR already read. Escape and erase bytes come
  // through undecoded, unlike on a terminal.
  const std::vector<std::string> expected = {"y", kEnter, kEnter, "\x1b", "[", "A", "\x7f", "\b"};
  for (const std::string& key : expected) EXPECT_EQ(keys.wait(), key);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keys.wait(), kEnter) << "after the end of input";
  EXPECT_FALSE(keys.isTerminal());
}

TEST(TtyKeys, ReadsSequencesWholeAndALoneEscAfterItsWait) {
  Pipe pipe;
  TtyKeys keys(pipe.fds[0], true, 127);
  EXPECT_EQ(keys.poll(), "");
  pipe.put("\x1b[Aq\x7f");
  EXPECT_EQ(keys.wait(), scan(kScanUp));
  EXPECT_EQ(keys.poll(), "q");
  EXPECT_EQ(keys.wait(), kBackspace);
  pipe.put("\x1b");
  // The write end is still open, so only the passing of time can settle this Esc; the next one is
  // followed by the end of input instead.
  EXPECT_EQ(keys.wait(), kEscKey);
  pipe.put("\x1b");
  pipe.closeWriteEnd();
  EXPECT_EQ(keys.wait(), kEscKey);
  EXPECT_EQ(keys.wait(), kEnter) << "a terminal that has gone answers Enter";
}

}  // namespace
}  // namespace tavrin
