// Terminals that cannot show the 80-column screen, in a pseudo-terminal: TERM=dumb, fewer
// than 80 columns, and a resize to fewer while the run goes on. The dialogue goes out as
// lines without an escape sequence, the answers are read in the terminal's own line mode,
// and the files are those of an ordinary run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

const std::string kNotes =
    "Notes from the meeting\r\n\r\nThe meeting started at ten in room four, and everyone "
    "brought the reports along with them.\r\nWe agreed on the figures.\r\n";

// The lines the terminal was sent (its own echo included), CRs and trailing blanks removed.
std::vector<std::string> linesOf(const std::string& raw) {
  std::vector<std::string> lines;
  for (std::string line : transcriptLines(raw)) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// Each of wanted stands in lines, in this order.
::testing::AssertionResult inOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) {
      std::string all;
      for (const auto& l : lines) all += l + "\n";
      return ::testing::AssertionFailure() << "no line \"" << w << "\" in order in:\n" << all;
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// Waits until a line has come after byte from of the raw output and the output ends in
// text: the next prompt, which the program shows before it waits.
bool waitForPrompt(PtySession& s, std::size_t from, const std::string& text = "]? ") {
  return s.waitFor([&] {
    const std::string& raw = s.rawOutput();
    return raw.size() >= from + text.size() && raw.find('\n', from) != std::string::npos &&
           raw.compare(raw.size() - text.size(), text.size(), text) == 0;
  });
}

using Files = std::vector<std::pair<std::string, std::string>>;

Files filesHere(const TempDir& dir) {
  Files files;
  for (const std::string& name : filesIn(dir.path())) files.emplace_back(name, readFile(name));
  return files;
}

// The files of an ordinary run on input with the same answers, piped.
Files ordinaryRun(const std::string& name, const std::string& input, const std::string& answers) {
  TempDir dir;
  writeFile(name, input);
  RunOptions piped;
  piped.args = {name};
  piped.dir = dir.path();
  piped.input = answers;
  EXPECT_EQ(runTavrin(piped).exitStatus, 0);
  return filesHere(dir);
}

std::string binaryInput() {
  std::string bytes;
  for (int i = 0; i < 1500; ++i) bytes += static_cast<char>(i * 7 % 256);
  return bytes;
}

TEST(LineMode, DumbAndNarrowTerminalsGetTheDialogueOfAnEncodingAsLines) {
  const Files files = ordinaryRun("data.bin", binaryInput(), "y\n\n14\n\n");
  ASSERT_GT(files.size(), 3u);  // several pages
  const std::vector<std::string> dialogue = {
      "I recommend using the binary script (Y) on this file.",
      "Which format [Y]? y",  // as typed and echoed,
      "Which format [Y]? Y",  // then as taken
      "What is the destination prefix (max. 6 chars.) [DATA]?",
      "What is the destination prefix (max. 6 chars.) [DATA]? DATA",
      "Page length [85]? 14",
      "Lines to reserve on first message [5]?",
      "Lines to reserve on first message [5]? 5",
      "Now writing: DATA1.BAS",
      "Now writing: DATA2.BAS",
      "Now writing: DATA3.BAS",
  };
  struct Case {
    const char* what;
    std::string term;
    int columns;
  };
  for (const Case& c : {Case{"TERM=dumb", "dumb", 80}, Case{"TERM empty", "", 80},
                        Case{"60 columns", "xterm", 60}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile("data.bin", binaryInput());
    PtyOptions options;
    options.args = {"data.bin"};
    options.dir = dir.path();
    options.columns = c.columns;
    options.env = {"TERM=" + c.term};
    PtySession s(tavrinBinary(), options);
    std::size_t typedAt = 0;
    for (const char* answer : {"y\r", "\r", "14\r", "\r"}) {
      ASSERT_TRUE(waitForPrompt(s, typedAt)) << answer << "\n" << s.rawOutput();
      typedAt = s.rawOutput().size();
      s.type(answer);
    }
    EXPECT_EQ(s.waitExit(), 0) << s.rawOutput();
    EXPECT_EQ(s.rawOutput().find('\x1b'), std::string::npos) << s.rawOutput();
    const std::vector<std::string> lines = linesOf(s.rawOutput());
    EXPECT_TRUE(inOrder(lines, dialogue));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("file(s) written."), std::string::npos) << lines.back();
    EXPECT_EQ(filesHere(dir), files);
    EXPECT_TRUE(sameTerminalMode(s.initialMode(), s.currentMode()));
  }
}

// Narrower than 80 columns during the run: lines from the next row on, and no way back to
// the drawn screen when the terminal is widened again.
TEST(LineMode, AResizeBelow80ColumnsSwitchesToLinesForTheRestOfTheRun) {
  const Files files = ordinaryRun("notes.txt", kNotes, "n\n\n8\n14\n\n");
  TempDir dir;
  writeFile("notes.txt", kNotes);
  PtyOptions options;
  options.args = {"notes.txt"};
  options.dir = dir.path();
  PtySession s(tavrinBinary(), options);
  for (const auto& [prompt, answer] : std::vector<std::pair<std::string, std::string>>{
           {"Which format [N]?", "n\r"}, {"destination prefix", "\r"}, {"Expand tabs", "8\r"}}) {
    ASSERT_TRUE(s.waitFor([&, prompt = prompt] {
      return s.screenText().find(prompt) != std::string::npos && s.cursorVisible();
    })) << s.screenText();
    s.type(answer);
  }
  ASSERT_TRUE(s.waitFor([&] {
    return s.screenText().find("Page length [85]?") != std::string::npos && s.cursorVisible();
  })) << s.screenText();
  EXPECT_FALSE(sameTerminalMode(s.initialMode(), s.currentMode())) << "keyboard not raw";
  const std::size_t beforeResize = s.rawOutput().size();
  s.resize(25, 60);
  // The screen drawn so far is left tidy (its last sequence puts the cursor at column 1 of
  // the row below), then the keyboard is back in the terminal's own mode.
  std::size_t switched = std::string::npos;
  ASSERT_TRUE(s.waitFor([&] {
    const std::size_t shown = s.rawOutput().find("\x1b[0 q\x1b[", beforeResize);
    if (shown != std::string::npos) switched = s.rawOutput().find(";1H", shown);
    return switched != std::string::npos && sameTerminalMode(s.initialMode(), s.currentMode());
  })) << s.rawOutput().substr(beforeResize);
  switched += 3;
  s.type("14\r");
  ASSERT_TRUE(waitForPrompt(s, switched)) << s.rawOutput();
  s.resize(25, 100);
  s.type("\r");
  EXPECT_EQ(s.waitExit(), 0) << s.rawOutput();
  const std::string after = s.rawOutput().substr(switched);
  EXPECT_EQ(after.find('\x1b'), std::string::npos) << after;
  EXPECT_TRUE(
      inOrder(linesOf(after),
              {"14", "Page length [85]? 14", "Lines to reserve on first message [5]?",
               "Lines to reserve on first message [5]? 5", "Now writing: NOTES1.TV", "Complete!"}));
  EXPECT_EQ(filesHere(dir), files);
}

}  // namespace
}  // namespace tavrin::testing
