/*
 * Drives a TranscriptSink through a Console and compares the bytes that reach its descriptor, both
 * during the run and after finish. The last test writes to descriptors that cannot take output and
 * passes if the program simply reaches its end.
 */
#include "console/transcript_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "console/console.h"
#include "support/vterm_test_screen.h"

namespace tavrin {
namespace {

TEST(TranscriptSink, WritesRowsAsTheyScrollOffAndTheRestAtTheEnd) {
  Capture capture;
  TranscriptSink sink(capture.fd());
  Console console(3, &sink, nullptr);
  console.setColor(15, 0);
  console.clearScreen();
  console.writeLine("\xC9\xCD\xBB");
  console.setColor(13);
  console.writeLine("two   ");
  console.writeLine("\x01 three");
  // On three rows, the third and fourth line ends each scroll once, sending out the first two
  // rows; "three" is now row 1.
  console.writeLine();
  console.write("five");
  console.flush();
  EXPECT_EQ(capture.takeNew(), "╔═╗\ntwo\n") << "rows that scrolled off, and only those";
  console.locate(1, 70);
  console.write("end");
  console.finish();
  // "☺ three" fills columns 1 to 7 and 62 spaces reach column 69, so "end" starts at 70.
  EXPECT_EQ(capture.takeNew(), "☺ three" + std::string(62, ' ') + "end\n\nfive\n");
}

TEST(TranscriptSink, EndsWithTheLastRowThatHoldsAnything) {
  Capture capture;
  TranscriptSink sink(capture.fd());
  Console console(25, &sink, nullptr);
  console.writeLine("only");
  console.writeLine();
  console.finish();
  console.finish();
  EXPECT_EQ(capture.takeNew(), "only\n");
}

TEST(TranscriptSink, DropsOutputWhenTheReaderHasGone) {
  // With the signal ignored, writing to the broken pipe fails with EPIPE instead of killing the
  // test.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  TranscriptSink brokenPipe(fds[1]);
  TranscriptSink closedOutput(fds[1] + 100);  // a descriptor that is not open
  for (ScreenSink* sink :
       {static_cast<ScreenSink*>(&brokenPipe), static_cast<ScreenSink*>(&closedOutput)}) {
    Console console(5, sink, nullptr);
    for (int i = 0; i < 20000; ++i) console.writeLine("a line of the transcript");
    console.finish();
  }
  ::close(fds[1]);
  SUCCEED() << "neither killed nor stopped the program";
}

}  // namespace
}  // namespace tavrin
