// The runners that the end-to-end tests stand on, tried on the shell: a broken runner would
// make every end-to-end test pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include "support/process_runner.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// Small shell commands with known results drive both runners, so a failure here points at the
// harness and not at the program under test. The piped runner is checked for data flow, exit
// status, timeout and signals. The pseudo-terminal runner is checked for its picture of the
// screen, for typed keys, and for the terminal mode left behind after exit.
TEST(PipedRunner, FeedsInputCapturesOutputStatusAndDirectory) {
  TempDir dir;
  RunOptions options;
  options.args = {"-c", "pwd; tr a-z A-Z; echo oops >&2; exit 3"};
  options.dir = dir.path();
  // Since tr writes while it reads, a runner that sent all input before reading output would
  // deadlock with both pipes full.
  options.input = std::string(200000, 'x') + "\n";  // more than a pipe holds
  RunResult r = runPiped("/bin/sh", options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.output, dir.path() + "\n" + std::string(200000, 'X') + "\n");
  EXPECT_EQ(r.errors, "oops\n");
}

TEST(PipedRunner, KillsAProgramThatHangsAndReportsSignals) {
  RunOptions options;
  // With exec, sleep replaces the shell, so killing the child leaves no grandchild holding the
  // pipes open for 30 seconds.
  options.args = {"-c", "exec sleep 30"};
  options.timeout = std::chrono::milliseconds(300);
  RunResult hung = runPiped("/bin/sh", options);
  EXPECT_TRUE(hung.timedOut);

  options.args = {"-c", "kill -TERM $$"};
  // The options are reused, so the 300 ms limit is lifted to keep a slow start from passing for a
  // hang.
  options.timeout = std::chrono::seconds(10);
  RunResult killed = runPiped("/bin/sh", options);
  EXPECT_FALSE(killed.timedOut);
  EXPECT_EQ(killed.exitStatus, 128 + SIGTERM);
}

TEST(PtyRunner, ShowsGlyphsColoursCursorAndKeys) {
  PtyOptions options;
  // Bright white on black, a double frame corner, light red (PC 12) at row 2, cursor hidden.
  options.args = {"-c",
                  "printf '\\033[2J\\033[H\\033[97;40m\\342\\225\\224A\\033[3;5H\\033[91mR"
                  "\\033[?25l'; read line; printf '\\033[5;1H%s' \"$line\"; exit 4"};
  PtySession s("/bin/sh", options);
  // Hiding the cursor is the last thing printed before read blocks, so once it is seen the screen
  // is complete and stays still.
  ASSERT_TRUE(s.waitFor([&] { return !s.cursorVisible() && s.cell(3, 5).glyph == U'R'; }))
      << s.screenText();
  EXPECT_EQ(s.cell(1, 1).glyph, U'\u2554');
  // Colours use PC numbering: code 97 is bright white, 8+7 = 15, while 91 is bright red, 8+4 = 12,
  // because red is 4 there.
  EXPECT_EQ(s.cell(1, 1).fg, 15);
  EXPECT_EQ(s.cell(1, 1).bg, 0);
  EXPECT_EQ(s.cell(3, 5).fg, 12);
  // The screen was cleared before any colour was set, so an untouched cell reports -1, the default
  // background, and not black's 0.
  EXPECT_EQ(s.cell(4, 1).bg, -1);
  EXPECT_EQ(s.rowText(1), "\u2554A");
  ASSERT_FALSE(s.cursorChanges().empty());
  EXPECT_FALSE(s.cursorChanges().back().visible);
  EXPECT_NE(s.cursorChanges().back().screen.find("R"), std::string::npos);
  EXPECT_EQ(s.cursorRow(), 3);
  EXPECT_EQ(s.cursorColumn(), 6);
  s.type("typed\r");
  EXPECT_EQ(s.waitExit(), 4);
  // Terminal echo would land on row 3 after the R; text on row 5 proves that the shell itself
  // received the line.
  EXPECT_EQ(s.rowText(5).substr(0, 5), "typed") << s.screenText();
}

TEST(PtyRunner, KeepsTheModeTheProgramLeft) {
  PtyOptions options;
  options.args = {"-c", "stty raw -echo; exit 0"};
  PtySession raw("/bin/sh", options);
  EXPECT_EQ(raw.waitExit(), 0);
  // The mode is read after the shell has exited, so the session must keep the terminal open beyond
  // its child.
  EXPECT_FALSE(sameTerminalMode(raw.initialMode(), raw.currentMode()));
  EXPECT_EQ(raw.currentMode().c_lflag & (ICANON | ECHO), 0u);

  options.args = {"-c", "stty raw -echo; stty sane; exit 0"};
  PtySession restored("/bin/sh", options);
  EXPECT_EQ(restored.waitExit(), 0);
  EXPECT_NE(restored.currentMode().c_lflag & ICANON, 0u);
}

}  // namespace
}  // namespace tavrin::testing
