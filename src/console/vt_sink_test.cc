#include "console/vt_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/vterm_test_screen.h"

namespace tavrin {
namespace {

// The console drawing on a VT sink, and a libvterm terminal reading what it sends.
struct Drawn {
  explicit Drawn(int rows, bool utf8 = true)
      : sink(capture.fd(), rows, utf8), console(rows, &sink, nullptr), terminal(rows) {}
  // Shows the console's state and returns the bytes it took.
  std::string show() {
    console.flush();
    std::string bytes = capture.takeNew();
    terminal.feed(bytes);
    return bytes;
  }
  Capture capture;
  VtSink sink;
  Console console;
  Terminal terminal;
};

TEST(VtSink, ShowsCodePage437GlyphsInTheirPaletteColours) {
  Drawn d(25);
  d.console.setColor(15, 0);
  d.console.clearScreen();
  d.console.writeLine(std::string("\xC9\xCD\xBB\xB3\x01\x00\xFF\x7F\xB2", 9));
  // PC palette order (blue, green, cyan, red, ...) against the terminal's (red, green, ...).
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) {
    d.console.setColor(pc, pc & 7);
    d.console.write("#");
  }
  const std::string bytes = d.show();

  const std::u32string glyphs = U"╔═╗│☺ \u00A0⌂▓";
  for (int column = 1; column <= 9; ++column) {
    EXPECT_EQ(d.terminal.glyph(1, column), glyphs[column - 1]) << column;
    EXPECT_EQ(d.terminal.fg(1, column), 15) << column;
    EXPECT_EQ(d.terminal.bg(1, column), 0) << column;
  }
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(d.terminal.glyph(2, pc + 1), U'#');
    EXPECT_EQ(d.terminal.fg(2, pc + 1), ansi[pc]) << "foreground " << pc;
    EXPECT_EQ(d.terminal.bg(2, pc + 1), ansi[pc & 7]) << "background " << pc;
  }
  // The cleared screen is black everywhere, not in the terminal's own background.
  EXPECT_EQ(d.terminal.bg(25, 80), 0);
  for (unsigned char b : bytes) {
    ASSERT_TRUE(b >= 32 || b == 0x1b || b == '\n') << "raw control byte " << int(b);
  }
}

TEST(VtSink, OtherLocalesGetRawBytesButNoControlBytes) {
  Drawn d(5, false);
  // C1 bytes too: 0x9B alone is CSI on such a terminal, 0x9D an OSC.
  d.console.write("\xC9\x01\x07\x1b\x7f\x80\x9B\x9D\x9F\xA0");
  const std::string bytes = d.show();
  EXPECT_NE(bytes.find("\xC9????????\xA0"), std::string::npos);
  EXPECT_EQ(bytes.find_first_of(std::string("\x01\x07\x7f\x80\x9B\x9D\x9F", 7)), std::string::npos);
}

TEST(VtSink, CursorIsShownAsABlockWhereTheModelHasIt) {
  Drawn d(25);
  d.console.setCursorVisible(false);
  d.console.locate(5, 10);
  d.show();
  EXPECT_FALSE(d.terminal.cursorVisible);
  d.console.setCursorVisible(true);
  d.show();
  EXPECT_TRUE(d.terminal.cursorVisible);
  EXPECT_EQ(d.terminal.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(d.terminal.cursorRow(), 5);
  EXPECT_EQ(d.terminal.cursorColumn(), 10);
  // A text ending in column 80 leaves the cursor there.
  d.console.locate(7, 71);
  d.console.write("0123456789");
  d.show();
  EXPECT_EQ(d.terminal.cursorRow(), 7);
  EXPECT_EQ(d.terminal.cursorColumn(), 80);
  EXPECT_EQ(d.terminal.rowText(7), std::string(70, ' ') + "0123456789");
  // A full row, then the row below it, in other colours.
  d.console.locate(9, 1);
  d.console.write(std::string(80, 'x'));
  d.console.setColor(12, 1);
  d.console.write("y z");
  d.show();
  EXPECT_EQ(d.terminal.rowText(9), std::string(80, 'x'));
  EXPECT_EQ(d.terminal.rowText(10), "y z");
  EXPECT_EQ(d.terminal.fg(10, 3), 9);
  EXPECT_EQ(d.terminal.bg(10, 2), 4);
}

TEST(VtSink, LinesThatScrollOffGoIntoTheTerminalsScrollBack) {
  Drawn d(4);
  for (int i = 1; i <= 6; ++i) d.console.writeLine("line " + std::to_string(i));
  d.show();
  // What the terminal showed before the program (here: nothing) goes first.
  EXPECT_EQ(d.terminal.scrolledOff,
            (std::vector<std::string>{"", "", "", "", "line 1", "line 2", "line 3"}));
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(d.terminal.rowText(row), "line " + std::to_string(row + 3));
  }
  EXPECT_EQ(d.terminal.rowText(4), "");
  EXPECT_EQ(d.terminal.cursorRow(), 4);

  // Lines changed after they were written, as status lines are, reach the scroll-back as
  // they last stood, drawn or not before the screen moved on.
  for (int i = 1; i <= 8; ++i) {
    d.console.write("page " + std::to_string(i) + " -");
    d.console.locate(std::nullopt, 1);
    d.console.write("P");
    d.console.writeLine();
    if (i == 4) d.show();
  }
  d.show();
  const std::vector<std::string> later(d.terminal.scrolledOff.begin() + 7,
                                       d.terminal.scrolledOff.end());
  EXPECT_EQ(later, (std::vector<std::string>{"line 4", "line 5", "line 6", "Page 1 -", "Page 2 -",
                                             "Page 3 -", "Page 4 -", "Page 5 -"}));
  EXPECT_EQ(d.terminal.rowText(1), "Page 6 -");
  EXPECT_EQ(d.terminal.rowText(3), "Page 8 -");
}

TEST(VtSink, DrawingIsCoalescedWhileTheProgramWorks) {
  Drawn d(25);
  d.console.write("Now writing: PAGE1.TV ");
  d.show();
  for (int i = 0; i < 5000; ++i) {
    d.console.locate(1, 23);
    d.console.write(std::string(1, "\xB3/-\\"[i % 4]) + " " + std::to_string(i % 100));
  }
  const std::string bytes = d.show();
  // Drawn after every write this would be some 100 kB.
  EXPECT_LT(bytes.size(), 5000u);
  EXPECT_EQ(d.terminal.rowText(1), "Now writing: PAGE1.TV \\ 99");
}

TEST(VtSink, RepaintsTheWholeScreenWhenTheTerminalLostIt) {
  Drawn d(10);
  d.console.locate(3, 5);
  d.console.write("kept");
  d.show();
  d.terminal.feed("\x1b[H\x1b[2Jjob stopped");  // what the shell did while the program was stopped
  d.sink.repaint();
  d.show();
  EXPECT_EQ(d.terminal.rowText(1), "");
  EXPECT_EQ(d.terminal.rowText(3), "    kept");
}

// After a resize the model is repainted with its bottom row on the terminal's bottom row:
// a shorter terminal shows the rows nearest the cursor, a taller one has blank rows above.
TEST(VtSink, AResizeRepaintsAtTheNewSize) {
  for (int rows : {6, 14}) {
    SCOPED_TRACE(rows);
    Drawn d(10);
    for (int row = 1; row <= 10; ++row) {
      d.console.locate(row, 1);
      d.console.write("row " + std::to_string(row));
    }
    d.console.locate(10, 7);
    d.show();
    d.sink.resize(rows);
    d.console.flush();
    Terminal resized(rows);
    resized.feed(std::string(rows, '\n') + "old text");  // what the terminal made of the old screen
    resized.feed(d.capture.takeNew());
    const int top = rows - 10 + 1;  // the terminal row of model row 1
    for (int row = 1; row <= rows; ++row) {
      const int modelRow = row - top + 1;
      EXPECT_EQ(resized.rowText(row), modelRow >= 1 ? "row " + std::to_string(modelRow) : "")
          << row;
    }
    EXPECT_EQ(resized.cursorRow(), rows);
    EXPECT_EQ(resized.cursorColumn(), 7);
    d.console.finish();
    resized.feed(d.capture.takeNew());
    EXPECT_EQ(resized.rowText(rows - 1), "row 10") << "the shell's line below the drawing";
  }
}

TEST(VtSink, FinishLeavesTheTerminalTidyBelowTheDrawing) {
  {
    Drawn d(10);
    d.console.setColor(13, 0);
    d.console.writeLine("done");
    d.console.write("last");
    d.console.setCursorVisible(false);
    d.console.locate(1, 1);
    d.show();
    d.console.finish();
    d.terminal.feed(d.capture.takeNew());
    EXPECT_TRUE(d.terminal.cursorVisible);
    EXPECT_EQ(d.terminal.cursorRow(), 3);
    EXPECT_EQ(d.terminal.cursorColumn(), 1);
    d.terminal.feed("$");
    EXPECT_EQ(d.terminal.fg(3, 1), -1) << "colours reset";
    EXPECT_EQ(d.terminal.bg(3, 1), -1) << "colours reset";
  }
  {
    // Drawing down to the bottom row: the terminal scrolls one line for the shell's prompt.
    Drawn d(3);
    d.console.writeLine("a");
    d.console.writeLine("b");
    d.console.write("c");
    d.console.finish();
    d.terminal.feed(d.capture.takeNew());
    EXPECT_EQ(d.terminal.rowText(1), "b");
    EXPECT_EQ(d.terminal.rowText(2), "c");
    EXPECT_EQ(d.terminal.rowText(3), "");
    EXPECT_EQ(d.terminal.cursorRow(), 3);
  }
}

}  // namespace
}  // namespace tavrin
