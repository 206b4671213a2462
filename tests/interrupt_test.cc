// Ctrl-C in a pseudo-terminal, at a prompt and in the middle of a long run of the message
// wrapper: the program ends with status 130, the terminal is as it was found, the input
// is untouched, and the pages already closed are whole.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "support/live_process.h"
#include "support/process_runner.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

constexpr int kInterrupted = 128 + 2;  // SIGINT

PtyOptions ptyIn(const TempDir& dir, std::vector<std::string> args) {
  PtyOptions options;
  options.args = std::move(args);
  options.dir = dir.path();
  return options;
}

// Waits for each prompt in turn and answers it with Enter.
::testing::AssertionResult answer(PtySession& s, const std::vector<std::string>& prompts) {
  for (const auto& prompt : prompts) {
    if (!s.waitFor([&] {
          return s.screenText().find(prompt) != std::string::npos && s.cursorVisible();
        })) {
      return ::testing::AssertionFailure() << "no prompt " << prompt << ":\n" << s.screenText();
    }
    s.type("\r");
  }
  return ::testing::AssertionSuccess();
}

void expectRestored(const PtySession& s) {
  EXPECT_TRUE(sameTerminalMode(s.initialMode(), s.currentMode()));
  EXPECT_TRUE(s.cursorVisible());
}

TEST(Interrupt, CtrlCAtAPromptEndsTheRunAndRestoresTheTerminal) {
  const std::string notes = "Some notes\r\nto be wrapped\r\n";
  const std::string pages =
      "'>>> Start of page 1.\r\n\r\nThe notes\r\n\r\n'>>> Continued on page 2 \r\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> answered;  // prompts answered before the one interrupted
    std::string interrupted;
  };
  for (const Case& c : {
           Case{{}, {}, "Input filename (text/binary)?"},
           Case{{"notes.txt"}, {}, "Which format [N]?"},
           Case{{"notes.txt"},
                {"Which format [N]?", "destination prefix", "Expand tabs"},
                "Page length [85]?"},
           Case{{"pages.txt"}, {}, "Output filename [PAGES.OUT]?"},
       }) {
    SCOPED_TRACE(c.interrupted);
    TempDir dir;
    writeFile("notes.txt", notes);
    writeFile("pages.txt", pages);
    PtySession s(tavrinBinary(), ptyIn(dir, c.args));
    ASSERT_TRUE(answer(s, c.answered));
    ASSERT_TRUE(s.waitFor([&] {
      return s.screenText().find(c.interrupted) != std::string::npos && s.cursorVisible();
    })) << s.screenText();
    s.type("\x03");
    EXPECT_EQ(s.waitExit(), kInterrupted);
    expectRestored(s);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"notes.txt", "pages.txt"}));
    EXPECT_EQ(readFile("notes.txt"), notes);
    EXPECT_EQ(readFile("pages.txt"), pages);
  }
}

// The shell that runs the program sees it ended by the signal, and so stops as well: a
// program that merely exits with 130 would let the shell go on to the next command.
TEST(Interrupt, CtrlCStopsTheShellCommandThatRunsTheProgram) {
  TempDir dir;
  PtyOptions options = ptyIn(dir, {"-c", "'" + tavrinBinary() + "'; echo after $?"});
  PtySession s("/bin/bash", options);
  ASSERT_TRUE(s.waitFor([&] {
    return s.screenText().find("Input filename (text/binary)?") != std::string::npos &&
           s.cursorVisible();
  })) << s.screenText();
  s.type("\x03");
  EXPECT_EQ(s.waitExit(), kInterrupted) << s.screenText();
  EXPECT_EQ(s.screenText().find("after"), std::string::npos) << s.screenText();
  expectRestored(s);
}

// A redirected run keeps its rows until they scroll off or the run ends: a signal is such
// an end, and the transcript holds what the screen held.
TEST(Interrupt, TermOnARedirectedRunWritesOutTheTranscriptSoFar) {
  TempDir dir;
  writeFile("notes.txt", "Some notes\r\nto be wrapped\r\n");
  LiveOptions options;
  options.args = {"notes.txt"};
  options.dir = dir.path();
  LiveProcess p(tavrinBinary(), options);
  ASSERT_TRUE(p.waitSleeping());
  p.send("n\n");  // an answer, then the wait for the next one
  ASSERT_TRUE(p.waitSleeping());
  p.signal(SIGTERM);
  EXPECT_EQ(p.finish(), 128 + SIGTERM);
  const std::vector<std::string> lines = transcriptLines(p.output());
  ASSERT_GE(lines.size(), 3u) << p.output();
  EXPECT_EQ(lines[1], "\u2551   Tavrin! 6.1   THE Binary <-> BASIC Script Creator   \u2551");
  EXPECT_EQ(lines[lines.size() - 2], "Which format [N]? N");
  EXPECT_EQ(lines.back(), "What is the destination prefix (max. 6 chars.) [NOTES]?");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"notes.txt"});
}

// A run whose output waits for a reader that does not read (a pipe into "sleep") still
// ends at SIGTERM, with the signal, while the write waits; the pages closed are whole.
TEST(Interrupt, TermWhileTheOutputWaitsEndsTheRun) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
  writeFile("big.txt", text);
  LiveOptions options;
  options.args = {"-y", "-w", "-l", "5", "big.txt"};
  options.dir = dir.path();
  LiveProcess p(tavrinBinary(), options);
  // Nothing is read from its output: the pipe fills and the program waits in a write.
  ASSERT_TRUE(p.waitSleeping(std::chrono::seconds(10), false));
  p.signal(SIGTERM);
  EXPECT_TRUE(p.waitEnded(std::chrono::seconds(5)));
  EXPECT_EQ(p.finish(), 128 + SIGTERM);
  EXPECT_NE(readFile(dir.path() + "/BIG1.TV").find("\r\n'>>> Continued on page 2 \r\n"),
            std::string::npos);
}

TEST(Interrupt, CtrlCInTheMiddleOfALongWrapLeavesTheClosedPagesWhole) {
  std::string text;
  for (int i = 0; text.size() < 40'000'000; ++i) {
    text += "Line " + std::to_string(i) + " of a very long text, \"with a string\" ' and a comment";
    if (i % 5 == 0) text += " that runs on past the wrap width so that it is broken into pieces";
    text += "\r\n";
  }
  // The pages of an uninterrupted run, to compare with.
  TempDir whole;
  writeFile("big.txt", text);
  RunOptions piped;
  piped.args = {"big.txt"};
  piped.dir = whole.path();
  piped.timeout = std::chrono::seconds(120);
  ASSERT_EQ(runTavrin(piped).exitStatus, 0);
  int allPages = 0;
  while (fileExists(whole.path() + "/BIG" + std::to_string(allPages + 1) + ".TV")) ++allPages;
  ASSERT_GT(allPages, 100);

  TempDir dir;
  writeFile("big.txt", text);
  PtySession s(tavrinBinary(), ptyIn(dir, {"big.txt"}));
  ASSERT_TRUE(answer(s, {"Which format [N]?", "destination prefix", "Expand tabs", "Page length",
                         "Lines to reserve"}));
  // The screen scrolls too fast to catch a status line: the files on disk tell the page.
  ASSERT_TRUE(s.waitFor([] { return fileExists("BIG20.TV"); }, std::chrono::seconds(60)))
      << s.screenText();
  s.type("\x03");
  EXPECT_EQ(s.waitExit(std::chrono::seconds(60)), kInterrupted);
  expectRestored(s);
  EXPECT_EQ(readFile("big.txt"), text);

  // Pages come one after the other: every page but the last one begun was closed, and is
  // whole; the run stopped well before its end.
  int pages = 0;
  while (fileExists("BIG" + std::to_string(pages + 1) + ".TV")) ++pages;
  EXPECT_GE(pages, 20);
  EXPECT_LT(pages, allPages);
  EXPECT_EQ(filesIn(dir.path()).size(), static_cast<std::size_t>(pages) + 1);
  std::printf("interrupted after %d of %d pages\n", pages, allPages);  // a figure for the record
  for (int page = 1; page < pages; ++page) {
    const std::string name = "BIG" + std::to_string(page) + ".TV";
    EXPECT_EQ(readFile(name), readFile(whole.path() + "/" + name)) << name;
  }
}

}  // namespace
}  // namespace tavrin::testing
