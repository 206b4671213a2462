#include "console/line_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/vterm_test_screen.h"

namespace tavrin {
namespace {

// Rows go out as lines once left, a prompt before its wait, a row written over once more,
// and scrolling keeps rows and lines in step; here with keys that the terminal did not
// echo (piped answers), so each answer is written after its prompt.
TEST(LineSink, RowsGoOutOnceEachAndPromptsBeforeTheirWait) {
  Capture capture;
  LineSink sink(capture.fd(), 4, true);
  Console console(4, &sink, nullptr);
  console.writeLine("\xC9\xCD\xBB banner");
  console.writeLine();
  console.write("Name? ");
  console.flush();  // a wait for a key
  EXPECT_EQ(capture.takeNew(), "\u2554\u2550\u2557 banner\n\nName? ");
  console.write("ab");
  console.writeLine();
  console.locate(console.cursorRow() - 1, 7);  // the answer shown as taken
  console.writeLine("AB");
  console.write("Now writing: X1.TV / 10%");
  console.locate(std::nullopt, 20);
  console.write("     ");  // progress on the row, wiped
  console.writeLine();
  console.writeLine("Complete!");  // the screen scrolls from here on
  console.writeLine("after");
  console.write("Last? ");
  console.flush();
  EXPECT_EQ(capture.takeNew(), "ab\nName? AB\nNow writing: X1.TV\nComplete!\nafter\nLast? ");
  console.finish();  // ended while the prompt waits
  EXPECT_EQ(capture.takeNew(), "\n");
}

// Echoed answers are on the terminal already; the row goes out again only when what was
// taken differs from what was typed (cut to the field's width, or a default shown).
TEST(LineSink, EchoedAnswersAreNotWrittenAgainUnlessTheRowChanged) {
  Capture capture;
  LineSink sink(capture.fd(), 25, false);
  Console console(25, &sink, nullptr);
  for (const char* typed : {"85", "12345", ""}) {
    console.write("Page length [85]? ");
    console.flush();
    sink.echoed(std::string(typed) + "\n");
    console.write(std::string(typed).substr(0, 3));
    console.writeLine();
  }
  console.locate(console.cursorRow() - 1, 19);
  console.writeLine("85");
  console.finish();
  // Each prompt goes out before its wait (the terminal's echo of what was typed, and its
  // line end, are not in this output).
  const std::string prompt = "Page length [85]? ";
  EXPECT_EQ(capture.takeNew(), prompt +                // "85" echoed, taken as typed
                                   prompt +            // "12345" echoed, cut to 3
                                   prompt + "123\n" +  // so the row goes out again
                                   prompt +            // nothing typed
                                   prompt + "85\n");   // the default shown over it
}

}  // namespace
}  // namespace tavrin
