#include "capture/page_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/message_format.h"
#include "format/recovery_page.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

ScriptedKeys keys("");

// The look at the input's end finds a recovery page that stands after the last page start,
// however much mail follows it, and nothing else: not one between the pages or before them,
// not a look-alike inside a line, not one further back than it looks.
TEST(RecoveryPageProbe, FindsARecoveryPageOnlyAfterTheLastPageStart) {
  auto page = [](int n, const std::string& text) {
    return pageMarkerLine(n) + "\r\n\r\n" + text + "\r\n\r\n" + continuationLine(n + 1) + "\r\n";
  };
  const std::string recovery =
      std::string(
          recoveryPageLines({PostingFormat::Message, "NOTES.TXT", {{10, 1}, {20, 2}}, "abc"})
              .front()) +
      "\r\n'bcd\r\n'crc 00000000\r\n";
  const std::string mail = "From: Pat\r\nSubject: a page\r\n\r\n";
  // Lines of mail, far more than the first look at the end takes in.
  std::string longMail;
  while (longMail.size() < 300000) longMail += "-- a line of a long mail signature\r\n";
  std::string longText;
  while (longText.size() < 300000) longText += "a line of text of a long page\r\n";
  struct Case {
    std::string name;
    std::string beforePages;  // before the first page, which the look never reads
    std::string capture;      // from the first page on
    bool found;
  };
  const std::vector<Case> cases = {
      {"after the pages", "", page(1, "a") + page(2, "b") + recovery, true},
      {"after the pages, mail after it", "", page(1, "a") + mail + recovery + mail, true},
      {"after the pages, a long mail after it", "", page(1, "a") + recovery + longMail, true},
      {"after a long last page", "", page(1, longText) + recovery, true},
      {"after the pages, LF line ends", "", page(1, "a") + recovery, true},
      {"no recovery page", "", page(1, "a") + page(2, "b") + mail, false},
      {"no recovery page, a long last page", "", page(1, "a") + page(2, longText), false},
      {"between the pages", "", page(1, "a") + recovery + page(2, "b"), false},
      {"between the pages, a long mail after the last", "",
       page(1, "a") + recovery + page(2, "b") + longMail, false},
      {"before the first page", recovery, page(1, "a") + page(2, "b"), false},
      {"quoted, inside a line", "", page(1, "a") + "> " + recovery, false},
      {"further back than the look", "",
       page(1, "a") + recovery + std::string(kRecoveryProbeBytes, 'm') + "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = c.beforePages + c.capture;
    if (c.name.ends_with("LF line ends")) std::erase(input, '\r');
    TempDir dir;
    writeFile("capture.txt", input);
    auto fs = makePosixFileSystem();
    LineReader in(*fs, "CAPTURE.TXT");
    Console console(25, nullptr, &keys);
    const auto first = static_cast<int64_t>(c.beforePages.size()) + 1;
    EXPECT_EQ(recoveryPageAfterPages(console, in, first, CaptureFormat::Message), c.found);
  }
}

}  // namespace
}  // namespace tavrin
