// The built program wrapping a text file with every default answered by the end of its
// piped input: the page files on disk and the transcript of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "format/message_format.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// The last line gets its CRLF too, and an empty string yields an empty line.
std::string joinCrlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

TEST(WrapMessage, ATextFileBecomesPagesOfTheDefaultLengthWithTheStatusLines) {
  TempDir dir;
  const std::string longLine =
      "The meeting starts at ten in room four, and everyone should bring the reports along.";
  // Filled side by side: what the file holds and what the pages should show. The long line becomes
  // two entries, so body ends with 101 for 100 input lines.
  std::vector<std::string> input, body;
  for (int n = 1; n <= 100; ++n) {
    if (n == 30) {
      input.push_back("\tTabbed 30");
      body.push_back("    Tabbed 30");
    } else if (n == 50) {
      input.push_back(longLine);
      // The underscore marks the break as the 60th character, and the blank at the break opens the
      // next piece, so no text is lost.
      body.push_back("The meeting starts at ten in room four, and everyone should_");
      body.push_back(" bring the reports along.");
    } else {
      input.push_back("Line " + std::to_string(n));
      body.push_back(input.back());
    }
  }
  writeFile("NOTES.TXT", joinCrlf(input));

  RunOptions options;
  // Lower case on purpose of the lookup: the file on disk is NOTES.TXT, and the run has to find it
  // all the same.
  options.args = {"notes.txt"};
  options.dir = dir.path();
  RunResult r = runTavrin(options);
  // Stops here on a timeout, since the status and files of an unfinished run would tell nothing.
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);

  // Page length 85 and 5 reserved lines: body numbers 6 to 81 on page 1, the broken line
  // taking two of them.
  const std::string top(kSnipBannerTop), bottom(kSnipBannerBottom);
  std::vector<std::string> page1 = {top, bottom, std::string(kCreationLine),
                                    "'>>> Start of page 1.", ""};
  page1.insert(page1.end(), body.begin(), body.begin() + 76);
  page1.insert(page1.end(), {"", "'>>> Continued on page 2 "});
  std::vector<std::string> page2 = {"'>>> Start of page 2.", ""};
  page2.insert(page2.end(), body.begin() + 76, body.end());
  page2.insert(page2.end(), {"", top, bottom, ""});
  EXPECT_EQ(readFile("NOTES1.TV"), joinCrlf(page1));
  EXPECT_EQ(readFile("NOTES2.TV"), joinCrlf(page2));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted before the comparison, which also
  // catches any stray file left by the run.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NOTES.TXT", "NOTES1.TV", "NOTES2.TV"}));

  const std::string tail =
      "Lines to reserve on first message [5]? 5\n"
      "\n"
      "Now writing: NOTES1.TV\n"
      "Now writing: NOTES2.TV\n"
      "\n"
      "Complete!\n";
  // Just the end of the transcript is compared, so the banner and the earlier prompts don't affect
  // this test.
  EXPECT_TRUE(r.output.ends_with(tail)) << r.output;
}

}  // namespace
}  // namespace tavrin::testing
