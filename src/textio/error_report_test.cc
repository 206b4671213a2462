/*
 * Runs showErrorReport against an in-memory console and checks the rows, colour and cursor it
 * leaves. Scripted keys log each discard and wait, which shows whether the report paused and in
 * what order. The first test covers layout without a pause, the second the four pairings of
 * keyboard and screen.
 */
#include "textio/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// Scripted keys that note when keys are dropped and when one is waited for.
class RecordingKeys : public ScriptedKeys {
 public:
  using ScriptedKeys::ScriptedKeys;
  // Logs before delegating, so the order of entries is the order of the calls.
  std::string wait() override {
    log.push_back("wait");
    return ScriptedKeys::wait();
  }
  void discard() override {
    log.push_back("discard");
    ScriptedKeys::discard();
  }
  std::vector<std::string> log;
};

const TavrinError kFull("Disk full", "while writing ARCHIV2.BAS");

TEST(ErrorReport, OpensWithALineBreakAndLeavesTheColour) {
  RecordingKeys keys("xy");
  Console console(25, nullptr, &keys);
  console.setColor(12);
  console.write("Now writing: ARCHIV2.BAS ");
  showErrorReport(console, kFull, false);
  // The unfinished text holds row 1; the report's line break moves to row 2, and ending the
  // message leaves the cursor on row 3.
  EXPECT_EQ(console.screen().rowText(2), "Disk full while writing ARCHIV2.BAS");
  EXPECT_EQ(console.screen().at(2, 1).fg, 12);
  EXPECT_EQ(console.foreground(), 12);
  EXPECT_EQ(console.cursorRow(), 3);
  EXPECT_EQ(console.cursorColumn(), 1);

  // At column 1 already, the line break still comes first: it leaves an empty row.
  showErrorReport(console, TavrinError("Overflow"), false);
  EXPECT_TRUE(console.screen().rowIsBlank(3));
  EXPECT_EQ(console.screen().rowText(4), "Overflow");
  EXPECT_EQ(console.cursorRow(), 5);
  EXPECT_TRUE(keys.log.empty());  // keys are not a terminal: no wait
  // Both scripted keys remain, so the report consumed no input.
  EXPECT_EQ(keys.pending(), 2u);
}

TEST(ErrorReport, WaitsForAKeyOnlyWhenKeyboardAndScreenAreTheTerminal) {
  for (bool keyboard : {false, true}) {
    for (bool screen : {false, true}) {
      RecordingKeys keys("typed ahead");
      keys.setTerminal(keyboard);
      Console console(25, nullptr, &keys);
      showErrorReport(console, kFull, screen);
      EXPECT_TRUE(console.screen().rowIsBlank(1));
      EXPECT_EQ(console.screen().rowText(2), "Disk full while writing ARCHIV2.BAS");
      if (keyboard && screen) {
        EXPECT_TRUE(console.screen().rowIsBlank(3));
        EXPECT_EQ(console.screen().rowText(4), "Hit any key to return to system");
        // Discarding has to come first, or the keys typed ahead would answer the prompt at once.
        EXPECT_EQ(keys.log, (std::vector<std::string>{"discard", "wait"}));
        EXPECT_EQ(console.cursorRow(), 5);
        EXPECT_EQ(console.cursorColumn(), 1);
      } else {
        // Blank rows 3 and 4 show that neither the prompt nor its line break was written.
        EXPECT_TRUE(console.screen().rowIsBlank(3));
        EXPECT_TRUE(console.screen().rowIsBlank(4));
        EXPECT_TRUE(keys.log.empty());
        EXPECT_EQ(console.cursorRow(), 3);
      }
    }
  }
}

}  // namespace
}  // namespace tavrin
