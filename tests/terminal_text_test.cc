// Names on a real terminal, read back through libvterm: typed UTF-8 text is the name on
// disk, cuts keep whole characters, and outside a UTF-8 locale no control byte of a name
// reaches the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

PtyOptions ptyIn(const TempDir& dir, std::vector<std::string> args,
                 std::vector<std::string> env = {}) {
  PtyOptions options;
  options.args = std::move(args);
  options.dir = dir.path();
  options.env = std::move(env);
  return options;
}

// Waits for each prompt in turn (shown, with the cursor after it) and types its answer.
::testing::AssertionResult answer(PtySession& s,
                                  const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& step : steps) {
    const std::string& prompt = step.first;
    const std::string& typed = step.second;
    if (!s.waitFor([&] {
          return s.screenText().find(prompt) != std::string::npos && s.cursorVisible();
        })) {
      return ::testing::AssertionFailure() << "no prompt " << prompt << ":\n" << s.screenText();
    }
    s.type(typed);
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalText, ATypedUtf8NameIsFoundAndPrefixesKeepWholeCharacters) {
  const std::string text = "Some notes\r\nto be wrapped\r\n";
  {
    TempDir dir;
    writeFile("caf\u00e9.txt", text);
    PtySession s(tavrinBinary(), ptyIn(dir, {}));
    ASSERT_TRUE(answer(s, {{"Input filename (text/binary)?", "caf\u00e9.txt\r"},
                           {"Which format [N]?", "\r"},
                           {"[CAF\u00e9]?", "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\r"},
                           {"Expand tabs", "\r"},
                           {"Page length", "\r"},
                           {"Lines to reserve", "\r"}}));
    EXPECT_EQ(s.waitExit(), 0) << s.screenText();
    EXPECT_NE(s.screenText().find("[CAF\u00e9]? \u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\n"),
              std::string::npos)
        << s.screenText();
    EXPECT_EQ(
        filesIn(dir.path()),
        (std::vector<std::string>{"caf\u00e9.txt", "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc1.TV"}));
  }
  {
    // The default prefix of a name whose sixth byte falls inside a character.
    TempDir dir;
    writeFile("a\u00e4\u00e4\u00e4.txt", text);
    PtySession s(tavrinBinary(), ptyIn(dir, {"a\u00e4\u00e4\u00e4.txt"}));
    ASSERT_TRUE(answer(s, {{"Which format [N]?", "\r"},
                           {"[A\u00e4\u00e4\u00e4]?", "\r"},
                           {"Expand tabs", "\r"},
                           {"Page length", "\r"},
                           {"Lines to reserve", "\r"}}));
    EXPECT_EQ(s.waitExit(), 0) << s.screenText();
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"A\u00e4\u00e4\u00e41.TV", "a\u00e4\u00e4\u00e4.txt"}));
  }
}

// 0x9B alone is CSI on a terminal that is not in UTF-8: "\x9B" "2J" would clear it.
TEST(TerminalText, AControlByteOfANameNeverReachesATerminalOutsideUtf8) {
  TempDir dir;
  const std::string name =
      "x\x9B"
      "2J\x9B"
      "31m.txt";
  writeFile(name, "Some notes\r\n");
  PtySession s(tavrinBinary(), ptyIn(dir, {name}, {"LC_ALL=C"}));
  ASSERT_TRUE(answer(s, {{"Which format [N]?", "\r"},
                         {"destination prefix", "\r"},
                         {"Expand tabs", "\r"},
                         {"Page length", "\r"},
                         {"Lines to reserve", "\r"}}));
  EXPECT_EQ(s.waitExit(), 0) << s.screenText();
  EXPECT_NE(s.screenText().find("Now writing: X?2J?31.TV"), std::string::npos) << s.screenText();
  EXPECT_EQ(s.rawOutput().find('\x9B'), std::string::npos);
}

}  // namespace
}  // namespace tavrin::testing
