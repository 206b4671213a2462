/*
 * Drives a Console without a terminal and reads the result from its screen model. Consoles built
 * with a null sink cover cells and cursor alone; RecordingSink adds what the console tells its
 * sink, and FlushCheckingKeys ties the key side to it by noting the flush count at each wait.
 * Several tests turn on the column 80 rule: a character there leaves the cursor in place with a
 * wrap pending, which the next character carries out and a line end or a cursor move cancels. The
 * last test takes ScriptedKeys by itself.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// Records what the console tells its sink, with the top row at each scroll.
struct RecordingSink : ScreenSink {
  // wantsChanges is not overridden, so this count moves only if the base class answers true, as
  // the check for one change in WriteCharAtDoesWhatLocateAndWriteDo needs.
  void changed(const ScreenModel&) override { ++changes; }
  void cleared(const ScreenModel&) override { ++clears; }
  // Called before the cells move up, so row 1 still holds the line about to be lost.
  void beforeScroll(const ScreenModel& model) override { scrolledOff.push_back(model.rowText(1)); }
  void flush(const ScreenModel&) override { ++flushes; }
  void finish(const ScreenModel&) override { ++finishes; }
  int changes = 0, clears = 0, flushes = 0, finishes = 0;
  std::vector<std::string> scrolledOff;
};

struct Cursor {
  int row, column;
  bool operator==(const Cursor&) const = default;
};
Cursor cursorOf(const Console& console) { return {console.cursorRow(), console.cursorColumn()}; }

TEST(Console, WritePastColumn80GoesOnAtColumn1OfTheNextRow) {
  Console console(25, nullptr, nullptr);
  console.locate(3, 75);
  // Columns 75 to 80 take six characters, so "6789" starts row 4 and the cursor ends at column 5.
  console.write("0123456789");
  EXPECT_EQ(console.screen().rowText(3), std::string(74, ' ') + "012345");
  EXPECT_EQ(console.screen().rowText(4), "6789");
  EXPECT_EQ(cursorOf(console), (Cursor{4, 5}));

  // A text over several rows fills each row between its first and its last whole.
  console.locate(10, 75);
  console.write(std::string(6, 'a') + std::string(80, 'b') + "cc");
  EXPECT_EQ(console.screen().rowText(10), std::string(74, ' ') + "aaaaaa");
  EXPECT_EQ(console.screen().rowText(11), std::string(80, 'b'));
  EXPECT_EQ(console.screen().rowText(12), "cc");
  EXPECT_EQ(cursorOf(console), (Cursor{12, 3}));
}

TEST(Console, TextEndingInColumn80LeavesTheWrapToTheNextCharacter) {
  const std::string full(80, 'x');
  Console console(25, nullptr, nullptr);
  console.write(full);
  EXPECT_EQ(cursorOf(console), (Cursor{1, 80}));
  console.write("y");
  EXPECT_EQ(console.screen().rowText(2), "y");
  EXPECT_EQ(cursorOf(console), (Cursor{2, 2}));

  // An 80-character line takes one row, and so does an empty line after it.
  console.locate(5, 1);
  console.writeLine(full);
  EXPECT_EQ(cursorOf(console), (Cursor{6, 1}));
  console.writeLine();
  console.write("w");
  EXPECT_EQ(console.screen().rowText(7), "w");
  EXPECT_EQ(cursorOf(console), (Cursor{7, 2}));

  // Moving the cursor cancels the pending wrap.
  console.locate(9, 71);
  console.write("0123456789");
  console.locate(std::nullopt, 1);
  console.write("z");
  EXPECT_EQ(console.screen().rowText(9), "z" + std::string(69, ' ') + "0123456789");
  // Had the wrap stayed pending, the "z" would stand here in row 10.
  EXPECT_TRUE(console.screen().rowIsBlank(10));
}

TEST(Console, BottomRowScrollsOnLineEndAndOnWrap) {
  RecordingSink sink;
  Console console(3, &sink, nullptr);
  console.writeLine("one");
  console.writeLine("two");
  EXPECT_EQ(cursorOf(console), (Cursor{3, 1}));
  // The text fits on the bottom row; it is the line end that scrolls "one" away.
  console.writeLine("three");
  EXPECT_EQ(sink.scrolledOff, std::vector<std::string>{"one"});
  EXPECT_EQ(console.screen().rowText(1), "two");
  EXPECT_EQ(console.screen().rowText(2), "three");
  EXPECT_TRUE(console.screen().rowIsBlank(3));
  EXPECT_EQ(cursorOf(console), (Cursor{3, 1}));

  // The 80 a's fill the bottom row without scrolling; "b" then carries out the pending wrap, which
  // pushes out "two" and lifts the a's to row 2.
  console.write(std::string(80, 'a') + "bc");
  EXPECT_EQ(sink.scrolledOff, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(console.screen().rowText(2), std::string(80, 'a'));
  EXPECT_EQ(console.screen().rowText(3), "bc");
  EXPECT_EQ(cursorOf(console), (Cursor{3, 3}));
}

TEST(Console, ClearScreenFillsWithBlanksInTheBackgroundColourAndHomesTheCursor) {
  RecordingSink sink;
  Console console(4, &sink, nullptr);
  console.setColor(15, 1);
  console.locate(2, 10);
  console.write("text");
  // Leaves the background at 1, which the clearing then uses.
  console.setColor(12);
  EXPECT_EQ(console.background(), 1);
  console.clearScreen();
  EXPECT_EQ(sink.clears, 1);
  EXPECT_EQ(cursorOf(console), (Cursor{1, 1}));
  for (const Cell& cell : console.screen().cells) {
    ASSERT_EQ(cell.ch, ' ');
    ASSERT_EQ(cell.bg, 1);
  }
  console.write("\xC9");
  EXPECT_EQ(console.screen().at(1, 1), (Cell{0xC9, 12, 1}));
}

TEST(Console, LocateKeepsAnOmittedCoordinate) {
  Console console(25, nullptr, nullptr);
  console.locate(5, 20);
  console.locate(8, std::nullopt);
  EXPECT_EQ(cursorOf(console), (Cursor{8, 20}));
  console.locate(std::nullopt, 3);
  EXPECT_EQ(cursorOf(console), (Cursor{8, 3}));
  console.locate(std::nullopt, std::nullopt);
  EXPECT_EQ(cursorOf(console), (Cursor{8, 3}));
}

TEST(Console, WriteCharAtDoesWhatLocateAndWriteDo) {
  // From a row whose wrap is pending and from a fresh cursor, at the columns of either
  // side of the last one: the same cells, cursor and pending wrap (the "z" after it shows
  // where the next character goes), and one change told to the sink.
  for (const bool wrapFirst : {false, true}) {
    for (const int column : {1, 12, 79, 80, 81}) {
      RecordingSink sinkA, sinkB;
      Console a(25, &sinkA, nullptr), b(25, &sinkB, nullptr);
      for (Console* c : {&a, &b}) {
        c->setColor(14, 1);
        // Row 24 of 25 leaves a row below, so a wrap after column 80 does not scroll.
        c->locate(24, 1);
        if (wrapFirst) c->write(std::string(80, 'x'));
      }
      a.locate(std::nullopt, column);
      a.write("/");
      const int before = sinkB.changes;
      b.writeCharAt(column, '/');
      // At 80 and 81 writeCharAt goes through locate and write, which each report a change, so the
      // single report holds only below 80.
      if (column < 80) {
        EXPECT_EQ(sinkB.changes, before + 1) << column;
      }
      a.write("z");
      b.write("z");
      EXPECT_EQ(a.screen().cells, b.screen().cells) << column << " " << wrapFirst;
      EXPECT_EQ(cursorOf(a), cursorOf(b)) << column << " " << wrapFirst;
    }
  }
}

TEST(Console, CellsHoldEveryByteWithTheColoursInForce) {
  Console console(25, nullptr, nullptr);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  console.setColor(13, 0);
  console.write(all);
  for (int b = 0; b < 256; ++b) {
    // Byte 200 is in row 1 + 2 and column 1 + 40.
    const Cell& cell = console.screen().at(1 + b / 80, 1 + b % 80);
    ASSERT_EQ(cell, (Cell{static_cast<uint8_t>(b), 13, 0})) << b;
  }
}

// Checks at each wait that the screen was shown first.
struct FlushCheckingKeys : KeySource {
  explicit FlushCheckingKeys(const RecordingSink& s) : sink(s) {}
  std::string poll() override { return {}; }
  std::string wait() override {
    // waitKey flushes first, so the counts read 1 and 2; waiting first would give 0 and 1.
    flushesAtWait.push_back(sink.flushes);
    return "k";
  }
  void discard() override {}
  bool isTerminal() const override { return true; }
  const RecordingSink& sink;
  std::vector<int> flushesAtWait;
};

TEST(Console, WaitKeyShowsTheScreenBeforeWaiting) {
  RecordingSink sink;
  FlushCheckingKeys keys(sink);
  Console console(25, &sink, &keys);
  EXPECT_EQ(console.waitKey(), "k");
  EXPECT_EQ(console.waitKey(), "k");
  EXPECT_EQ(keys.flushesAtWait, (std::vector<int>{1, 2}));
  console.finish();
  EXPECT_EQ(sink.finishes, 1);
}

TEST(ScriptedKeys, ServesKeysInOrderThenEnterOnEveryWait) {
  ScriptedKeys keys("a\r");
  // The length is given because a plain literal would end at its zero byte.
  keys.press(std::string("\0H", 2));
  EXPECT_EQ(keys.poll(), "a");
  EXPECT_EQ(keys.wait(), "\r");
  EXPECT_EQ(keys.wait(), std::string("\0H", 2));
  // Out of keys, poll gives nothing while wait gives Enter, so a caller that waits still goes on.
  EXPECT_EQ(keys.poll(), "");
  EXPECT_EQ(keys.wait(), "\r");
  EXPECT_EQ(keys.wait(), "\r");
  keys.type("xy");
  keys.discard();
  EXPECT_EQ(keys.poll(), "");
}

}  // namespace
}  // namespace tavrin
