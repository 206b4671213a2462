/*
 * Runs the banner on a console with 25 rows and reads the result back from its screen model. One
 * test checks texts, blank rows and the final cursor, the other the colour of single cells. Both
 * start from other colours, so that a banner relying on the console's earlier state would fail.
 */
#include "frontend/banner.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin {
namespace {

// The width is written out as 55 rather than taken from the banner's constant, so a changed
// constant makes the test fail.
std::string frameRule(char left, char fill, char right) {
  return std::string(1, left) + std::string(55, fill) + std::string(1, right);
}

TEST(Banner, FrameRowsHoldTheLineDrawingBytesAndTheTitle) {
  ScriptedKeys keys;
  Console console(25, nullptr, &keys);
  // Leftovers in another colour must be cleared away in black.
  console.setColor(4, 1);
  // Row 20 lies below everything the banner writes, so only the clearing can remove this text.
  console.locate(20, 30);
  console.write("leftover");
  showBanner(console);

  const ScreenModel& screen = console.screen();
  EXPECT_EQ(screen.rowText(1), frameRule('\xC9', '\xCD', '\xBB'));
  EXPECT_EQ(screen.rowText(2), "\xBA   Tavrin! 6.1   THE Binary <-> BASIC Script Creator   \xBA");
  EXPECT_EQ(screen.rowText(3), frameRule('\xC7', '\xC4', '\xB6'));
  for (int row : {4, 5}) {
    const std::string credit = screen.rowText(row);
    ASSERT_EQ(credit.size(), 57u) << row;
    EXPECT_EQ(credit.front(), '\xBA');
    EXPECT_EQ(credit.back(), '\xBA');
    // The search starts after the left side character. In a blank line the first non-blank would
    // be the right side at index 56, so any smaller index proves there is text, whatever its
    // wording.
    EXPECT_NE(credit.find_first_not_of(' ', 1), 56u) << "credit line " << row << " is blank";
  }
  EXPECT_EQ(screen.rowText(6), frameRule('\xC8', '\xCD', '\xBC'));
  EXPECT_TRUE(screen.rowIsBlank(7));
  EXPECT_EQ(screen.rowText(8), "Tavrin! 6.1 can:");
  EXPECT_EQ(screen.rowText(9), "  o  Encode binary files as text");
  EXPECT_EQ(screen.rowText(10), "  o  Split messages and wrap lines");
  EXPECT_EQ(screen.rowText(11), "  o  Extract binary scripts");
  EXPECT_EQ(screen.rowText(12), "  o  Filter split messages to original state");
  for (int row = 13; row <= 25; ++row) EXPECT_TRUE(screen.rowIsBlank(row)) << row;
  // The list ends in row 12 and one empty line follows in row 13, which leaves the cursor at the
  // start of row 14.
  EXPECT_EQ(console.cursorRow(), 14);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(Banner, ColoursAreWhiteFrameRedHeadingMagentaList) {
  ScriptedKeys keys;
  Console console(25, nullptr, &keys);
  console.setColor(2, 3);
  showBanner(console);

  const ScreenModel& screen = console.screen();
  struct Expect {
    int row;
    int columns;
    uint8_t fg;
  };
  // The column counts are the lengths of the written lines, 57 for a framed row and 16 for the
  // heading, so no cell beyond a text is checked here.
  for (Expect e : {Expect{1, 57, 15}, Expect{2, 57, 15}, Expect{3, 57, 15}, Expect{4, 57, 15},
                   Expect{5, 57, 15}, Expect{6, 57, 15}, Expect{8, 16, 12}, Expect{9, 32, 13},
                   Expect{12, 44, 13}}) {
    for (int column = 1; column <= e.columns; ++column) {
      const Cell& cell = screen.at(e.row, column);
      ASSERT_EQ(cell.fg, e.fg) << "row " << e.row << " column " << column;
      ASSERT_EQ(cell.bg, 0) << "row " << e.row << " column " << column;
    }
  }
  // The whole screen was cleared in black, not in the colour before the banner.
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(screen.at(row, 80).bg, 0) << row;
  EXPECT_EQ(console.foreground(), 13);
  EXPECT_EQ(console.background(), 0);
}

}  // namespace
}  // namespace tavrin
