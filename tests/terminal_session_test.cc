// The built program in a pseudo-terminal, read back through a terminal emulator: the
// banner's glyphs and colours in their cells, the cursor while it runs, and the terminal
// left as it was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process_runner.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

constexpr std::string_view kNamePrompt = "Input filename (text/binary)?";

PtyOptions runIn(const TempDir& dir, std::vector<std::string> args = {}) {
  PtyOptions options;
  options.args = std::move(args);
  options.dir = dir.path();
  return options;
}

TEST(TerminalSession, BannerGlyphsAndColoursLandInTheirCells) {
  TempDir dir;
  PtySession s(tavrinBinary(), runIn(dir));
  // The prompt waits for a key once the field editor has shown the cursor after it.
  ASSERT_TRUE(s.waitFor([&] {
    return s.rowText(14) == kNamePrompt && s.cursorVisible() && s.cursorColumn() == 31;
  })) << s.screenText();

  struct Glyph {
    int row, column;
    char32_t glyph;
  };
  for (Glyph g : {Glyph{1, 1, U'\u2554'}, Glyph{1, 2, U'\u2550'}, Glyph{1, 56, U'\u2550'},
                  Glyph{1, 57, U'\u2557'}, Glyph{2, 1, U'\u2551'}, Glyph{2, 57, U'\u2551'},
                  Glyph{3, 1, U'\u255F'}, Glyph{3, 30, U'\u2500'}, Glyph{3, 57, U'\u2562'},
                  Glyph{4, 1, U'\u2551'}, Glyph{5, 57, U'\u2551'}, Glyph{6, 1, U'\u255A'},
                  Glyph{6, 57, U'\u255D'}}) {
    PtyCell cell = s.cell(g.row, g.column);
    EXPECT_EQ(cell.glyph, g.glyph) << g.row << "," << g.column;
    EXPECT_EQ(cell.fg, 15) << g.row << "," << g.column;
    EXPECT_EQ(cell.bg, 0) << g.row << "," << g.column;
  }
  EXPECT_EQ(s.rowText(2), "\u2551   Tavrin! 6.1   THE Binary <-> BASIC Script Creator   \u2551");
  EXPECT_EQ(s.cell(2, 5).fg, 15);
  EXPECT_EQ(s.rowText(8), "Tavrin! 6.1 can:");
  EXPECT_EQ(s.cell(8, 1).fg, 12);
  EXPECT_EQ(s.rowText(9), "  o  Encode binary files as text");
  EXPECT_EQ(s.cell(9, 4).fg, 13);
  EXPECT_EQ(s.cell(12, 44).fg, 13);
  EXPECT_EQ(s.cell(14, 1).fg, 14);  // the prompt
  EXPECT_EQ(s.cell(14, 1).bg, 0);

  EXPECT_EQ(s.cursorRow(), 14);

  s.type("\r");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_TRUE(sameTerminalMode(s.initialMode(), s.currentMode()));
  EXPECT_TRUE(s.cursorVisible());
}

TEST(TerminalSession, CursorIsHiddenAfterThePromptsAndShownAgainAtTheEnd) {
  TempDir dir;
  writeFile("notes.txt", "Some notes.\r\n");
  PtySession s(tavrinBinary(), runIn(dir, {"notes.txt"}));
  ASSERT_TRUE(s.waitForText("Which format [N]?")) << s.screenText();
  EXPECT_FALSE(sameTerminalMode(s.initialMode(), s.currentMode())) << "keyboard not raw";
  s.type("\r\r\r\r\r");
  EXPECT_EQ(s.waitExit(), 0) << s.screenText();

  // After the last answer the cursor stays hidden while the mode draws its work; the
  // terminal shows it again only when the program ends.
  const auto& changes = s.cursorChanges();
  ASSERT_GE(changes.size(), 2u);
  const CursorChange& hidden = changes[changes.size() - 2];
  const CursorChange& shown = changes.back();
  EXPECT_FALSE(hidden.visible);
  EXPECT_NE(hidden.screen.find("Lines to reserve on first message [5]?"), std::string::npos)
      << hidden.screen;
  EXPECT_EQ(hidden.screen.find("Now writing"), std::string::npos) << hidden.screen;
  EXPECT_TRUE(shown.visible);
  EXPECT_NE(shown.screen.find("Now writing"), std::string::npos) << shown.screen;
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(sameTerminalMode(s.initialMode(), s.currentMode()));
}

TEST(TerminalSession, ErrorReportWaitsForAKeyAndEndsWithStatus1) {
  TempDir dir;
  writeFile("data.bin", std::string("\x01\x02") + std::string(100, 'd'));
  std::filesystem::create_directory("DATA1.BAS");  // where the first page file goes
  PtySession s(tavrinBinary(), runIn(dir, {"data.bin"}));
  ASSERT_TRUE(s.waitForText("Which format [Y]?")) << s.screenText();
  s.type("\r\r\r\r");
  ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenText();
  EXPECT_TRUE(s.waitForText("Path/File access error while opening DATA1.BAS"));
  EXPECT_TRUE(s.running());
  s.type("x");
  EXPECT_EQ(s.waitExit(), 1);
  EXPECT_TRUE(sameTerminalMode(s.initialMode(), s.currentMode()));
  EXPECT_TRUE(s.cursorVisible());
}

}  // namespace
}  // namespace tavrin::testing
