// The built program with its answers piped in and its screen transcript captured: the
// banner, the choice of the input file, the settings prompts and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// Index of the first line equal to `line` at or after `from`, or -1.
int find(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i] == line) return i;
  }
  return -1;
}

// The expected lines stand one after the other somewhere in the transcript.
::testing::AssertionResult holdsRun(const std::string& transcript,
                                    const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = transcriptLines(transcript);
  for (int at = find(lines, expected.front()); at >= 0;
       at = find(lines, expected.front(), at + 1)) {
    std::size_t k = 0;
    while (k < expected.size() && at + k < lines.size() && lines[at + k] == expected[k]) ++k;
    if (k == expected.size()) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "lines not found in a row; transcript:\n" << transcript;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

RunOptions runIn(const TempDir& dir, std::vector<std::string> args, std::string input = {}) {
  RunOptions options;
  options.args = std::move(args);
  options.dir = dir.path();
  options.input = std::move(input);
  return options;
}

TEST(PipedSession, BannerIsShownAsUtf8AndAnEmptyNameEndsTheRun) {
  TempDir dir;
  RunResult r = runTavrin(runIn(dir, {}, "\n"));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  const std::vector<std::string> lines = transcriptLines(r.output);
  ASSERT_GE(lines.size(), 14u) << r.output;
  EXPECT_EQ(lines[0], "\u2554" + repeat("\u2550", 55) + "\u2557");
  EXPECT_EQ(lines[1], "\u2551   Tavrin! 6.1   THE Binary <-> BASIC Script Creator   \u2551");
  EXPECT_EQ(lines[2], "\u255F" + repeat("\u2500", 55) + "\u2562");
  EXPECT_EQ(lines[3].rfind("\u2551", 0), 0u);
  EXPECT_EQ(lines[5], "\u255A" + repeat("\u2550", 55) + "\u255D");
  EXPECT_TRUE(holdsRun(
      r.output,
      {"", "Tavrin! 6.1 can:", "  o  Encode binary files as text",
       "  o  Split messages and wrap lines", "  o  Extract binary scripts",
       "  o  Filter split messages to original state", "", "Input filename (text/binary)?"}));
  EXPECT_EQ(find(lines, "   File not found."), -1);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
}

TEST(PipedSession, MissingFileIsReportedThenTheTypedNameIsTaken) {
  TempDir dir;
  writeFile("notes.txt", "Some notes.\r\n");
  RunResult r = runTavrin(runIn(dir, {"missing.txt"}, "Notes.txt\n"));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  // The banner comes first, also when the command line names the file.
  EXPECT_LT(find(transcriptLines(r.output), "Tavrin! 6.1 can:"),
            find(transcriptLines(r.output), "   File not found."));
  EXPECT_TRUE(holdsRun(r.output, {"   File not found.", "Input filename (text/binary)? Notes.txt",
                                  "", "I recommend using the message wrapper (N) on this file."}));
  EXPECT_FALSE(fileExists("missing.txt"));
  EXPECT_FALSE(fileExists("MISSING.TXT"));
}

TEST(PipedSession, TextFileTakesEveryDefault) {
  TempDir dir;
  // The tab lies past the first 20 bytes, where it does not make the file binary.
  writeFile("notes.txt", "Some notes to wrap.\r\n\tindented\r\n");
  RunResult r = runTavrin(runIn(dir, {"notes.TXT"}));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(
      holdsRun(r.output, {
                             "I recommend using the message wrapper (N) on this file.",
                             "Which format [N]? N",
                             "What is the destination prefix (max. 6 chars.) [NOTES]? NOTES",
                             "",
                             "Expand tabs to how many spaces [4]? 4",
                             "Page length [85]? 85",
                             "Lines to reserve on first message [5]? 5",
                         }));
}

TEST(PipedSession, BinaryFileAbove24000BytesIsRefused) {
  TempDir dir;
  writeFile("big.bin", std::string(1, '\0') + std::string(24000, 'x'));
  RunResult r = runTavrin(runIn(dir, {"big.bin"}, "\n\n\n\n"));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 1);  // nothing was done
  EXPECT_TRUE(holdsRun(
      r.output, {"I recommend using the binary script (Y) on this file.", "Which format [Y]? Y", "",
                 "Sorry -- Tavrin! doesn't support huge scripts yet."}));
  EXPECT_EQ(transcriptLines(r.output).back(), "Sorry -- Tavrin! doesn't support huge scripts yet.");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"big.bin"});
}

// An input whose bytes after its last line end are only NUL bytes, or NUL bytes and a
// closing Ctrl-Z, has no line left there: the search for a capture ends with the input, and
// the run goes on to the settings. A DOS text with its end mark wraps.
TEST(PipedSession, InputsEndingInNulBytesOrTheEndMarkAreReadToTheirEnd) {
  struct Case {
    std::string bytes;
    std::string typed;
    std::string lastLine;
  } cases[] = {
      {"hello\r\n\x1A", "N\n\n\n\n\n\n", "Complete!"},
      {std::string(95, '\0'), "\n\n\n\n", " 12 lines in 1 file(s) written."},
      {std::string(1, '\0'), "\n\n\n\n", " 12 lines in 1 file(s) written."},
      {std::string("text\r\n\0\0\x1A", 9), "\n\n\n\n", " 12 lines in 1 file(s) written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    TempDir dir;
    writeFile("h.txt", c.bytes);
    RunResult r = runTavrin(runIn(dir, {"h.txt"}, c.typed));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output.find("Input past end of file"), std::string::npos) << r.output;
    EXPECT_EQ(transcriptLines(r.output).back(), c.lastLine) << r.output;
  }
  TempDir dir;
  writeFile("h.txt", "hello\r\n\x1A");
  ASSERT_EQ(runTavrin(runIn(dir, {"h.txt"}, "N\n\n\n\n\n\n")).exitStatus, 0);
  EXPECT_NE(readFile("H1.TV").find("'>>> Start of page 1.\r\n\r\nhello\r\n\r\n'___"),
            std::string::npos);
}

TEST(PipedSession, FailuresEndWithTheReportAndStatus1) {
  TempDir dir;
  std::filesystem::create_directory("folder");
  writeFile("data.bin", std::string("\x01\x02") + std::string(100, 'd'));

  RunResult folder = runTavrin(runIn(dir, {"folder"}));
  ASSERT_FALSE(folder.timedOut);
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_EQ(find(transcriptLines(folder.output), "   File not found."), -1) << folder.output;
  EXPECT_EQ(find(transcriptLines(folder.output), "Input filename (text/binary)?"), -1)
      << folder.output;
  // Nobody can answer "Hit any key" when the keys come from a pipe.
  EXPECT_EQ(folder.output.find("Hit any key"), std::string::npos);

  std::filesystem::create_directory("DATA1.BAS");  // where the first page file goes
  RunResult page = runTavrin(runIn(dir, {"data.bin"}, "\n\n\n\n"));
  ASSERT_FALSE(page.timedOut);
  EXPECT_EQ(page.exitStatus, 1);
  EXPECT_TRUE(holdsRun(
      page.output, {"Now writing: DATA1.BAS", "Path/File access error while opening DATA1.BAS"}));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"DATA1.BAS", "data.bin", "folder"}));
}

}  // namespace
}  // namespace tavrin::testing
