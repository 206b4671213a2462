// The built program filtering a captured split message, with piped answers: what the
// transcript shows, what is left on disk, and the exit status.
#include <gtest/gtest.h>

#include <string>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// One captured mail holding two pages is filtered under a given name and answer, and both the
// transcript and the files left are checked. The capture surrounds the text with headers, cut
// banners, page markers and signatures, all of which must vanish. It also breaks a line across the
// pages: "bring the_" and " reports" must rejoin as "bring the reports", losing the underscore and
// keeping the leading space. Both tests go through filterCapture, which needs a live TempDir
// because it writes by relative name.
const std::string kBannerTop = "'" + std::string(6, '_') + "O_/" + std::string(18, '_') +
                               "| SNIP |" + std::string(18, '_') + "\\_O" + std::string(6, '_');
const std::string kBannerBottom = "'" + std::string(6, ' ') + "O \\" + std::string(18, ' ') +
                                  "| HERE |" + std::string(18, ' ') + "/ O";

// Two pages posted as mail, a line broken across the page break.
const std::string kCapture = crlf({"From: alice@example.org",
                                   "Subject: notes",
                                   "",
                                   kBannerTop,
                                   kBannerBottom,
                                   "'This file created by Tavrin! v6.1.",
                                   "'>>> Start of page 1.",
                                   "",
                                   "Meeting notes",
                                   "Room 4 at ten, bring the_",
                                   "",
                                   "'>>> Continued on page 2 ",
                                   "-- ",
                                   "Alice",
                                   "",
                                   "Subject: notes (2)",
                                   "'>>> Start of page 2.",
                                   "",
                                   " reports",
                                   "",
                                   kBannerTop,
                                   kBannerBottom,
                                   "",
                                   "-- ",
                                   "Alice"});

// Runs tavrin on the capture stored as name, in dir, with the answer piped in.
RunResult filterCapture(const TempDir& dir, const std::string& name, const std::string& answer) {
  writeFile(name, kCapture);
  RunOptions options;
  options.args = {name};
  options.dir = dir.path();
  // The answer is the whole of standard input, so any prompt after the first meets its end.
  options.input = answer;
  return runTavrin(options);
}

TEST(FilterMessageRun, DefaultAnswerWritesTheRejoinedMessage) {
  TempDir dir;
  // A lone carriage return is an empty answer and accepts the default, built from the input's
  // stem: notes.txt gives NOTES.OUT.
  const RunResult r = filterCapture(dir, "notes.txt", "\r");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  // Exact comparison, so a leftover header, blank line or signature from either page fails here.
  EXPECT_EQ(readFile("NOTES.OUT"), crlf({"Meeting notes", "Room 4 at ten, bring the reports"}));
  // The accepted default must be echoed after the prompt as if typed, and the line must end in a
  // bare newline.
  EXPECT_NE(r.output.find("Output filename [NOTES.OUT]? NOTES.OUT\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\nComplete!\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Working"), std::string::npos) << r.output;
}

TEST(FilterMessageRun, OutputNamedAsTheInputEndsWithTheErrorReportAndLeavesTheInput) {
  TempDir dir;
  // Input and answer differ only in case. A case-sensitive file system would hold them as two
  // files, so the expected error depends on the names being matched regardless of case.
  const RunResult r = filterCapture(dir, "notes", "Notes\r");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 1) << r.output;
  EXPECT_NE(r.output.find("File already open"), std::string::npos) << r.output;
  // Comparing the full content catches an output opened, and thereby truncated, before the clash
  // was noticed.
  EXPECT_EQ(readFile("notes"), kCapture);
}

}  // namespace
}  // namespace tavrin::testing
