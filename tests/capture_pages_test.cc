// The built program reading captures whose pages came as mail does: some missing, some
// twice, out of order, the last one cut off. The pages are made by the program's own
// writers from one input of seven pages; each row names the lines shown after the result
// line and the exit status, and a capture that reads gives what the whole capture gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

constexpr int kPages = 7;

RunResult run(const std::string& name, const std::string& answers) {
  RunOptions options;
  options.args = {name};
  options.dir = fs::current_path().string();
  options.input = answers;
  return runTavrin(options);
}

// The page files PREFIX1.EXT to PREFIX7.EXT that the answers make of input, read back
// and removed; the input is removed too.
std::vector<std::string> writePages(const std::string& input, const std::string& bytes,
                                    const std::string& answers, const std::string& prefix,
                                    const std::string& extension) {
  writeFile(input, bytes);
  RunResult made = run(input, answers);
  EXPECT_EQ(made.exitStatus, 0) << made.output;
  std::vector<std::string> pages;
  for (int n = 1; n <= kPages; ++n) {
    const std::string name = prefix + std::to_string(n) + extension;
    EXPECT_TRUE(fileExists(name)) << name << "\n" << made.output;
    pages.push_back(fileExists(name) ? readFile(name) : "");
    fs::remove(name);
  }
  EXPECT_FALSE(fileExists(prefix + std::to_string(kPages + 1) + extension));
  fs::remove(input);
  return pages;
}

// A page as a mail program saves it: headers before, a signature after.
std::string asMail(const std::string& page, int n) {
  return crlf({"From sender@example.org", "Subject: pages (" + std::to_string(n) + ")", ""}) +
         page + crlf({"", "-- ", "sender"});
}

struct Row {
  std::string name;
  std::vector<int> pages;  // the pages in the order of the capture; 7 cut is -7
  Lines after;             // the lines after the result line
  int status;
  bool mailFirst = false;  // an unrelated message of 7 KB comes first
  std::string answers = "";
  int quoted = 0;  // a reply quoting the start of this page comes first
};

// Pages that begin past the first 4096 bytes are proposed, and Y reads them.
const std::string kYes = "Y\r";

std::string unrelatedMail() {
  std::string mail = crlf({"From friend@example.org", "Subject: holidays", ""});
  for (int i = 0; mail.size() < 7 * 1024; ++i) {
    mail += "We spent the week by the sea, and day " + std::to_string(i) + " was warm.\r\n";
  }
  return mail + "\r\n";
}

// The seven pages in the order of the row, each as mail; page -7 is page 7 cut off in its
// middle.
std::string capture(const std::vector<std::string>& pages, const Row& row) {
  std::string text = row.mailFirst ? unrelatedMail() : "";
  if (row.quoted != 0) {
    // The reply's quoted marker is the first one in the file, but it does not begin a line.
    text += crlf({"From reader@example.org", "Subject: Re: pages", "", "You wrote:"});
    std::string page = pages[static_cast<std::size_t>(row.quoted - 1)];
    for (int i = 0; i < 6; ++i) {
      const std::size_t end = page.find("\r\n") + 2;
      text += "> " + page.substr(0, end);
      page.erase(0, end);
    }
    text += crlf({"Is this right?", ""});
  }
  for (int n : row.pages) {
    std::string page = pages[static_cast<std::size_t>(std::abs(n) - 1)];
    if (n < 0) page.resize(page.size() / 2);
    text += asMail(page, std::abs(n));
  }
  return text;
}

// The non-empty transcript lines after the first one that begins with result.
Lines linesAfter(const std::string& transcript, const std::string& result) {
  Lines lines = transcriptLines(transcript);
  Lines after;
  bool seen = false;
  for (const std::string& line : lines) {
    if (seen && !line.empty()) after.push_back(line);
    if (!seen && line.starts_with(result)) seen = true;
  }
  if (!seen) ADD_FAILURE() << "no line beginning with " << result << " in\n" << transcript;
  return after;
}

// Rows that both readers share; the lines are the same for both.
const std::vector<Row> kCommonRows = {
    {"page 3 left out", {1, 2, 4, 5, 6, 7}, {"Missing: page 3."}, 1},
    {"pages 3 to 5 left out", {1, 2, 6, 7}, {"Missing: pages 3 to 5."}, 1},
    {"pages 2 and 3 swapped", {1, 3, 2, 4, 5, 6, 7}, {"Out of order: read in page order."}, 0},
    {"page 2 given twice",
     {1, 2, 2, 3, 4, 5, 6, 7},
     {"Given twice: page 2; the first copy was used."},
     0},
    {"the last page left out",
     {1, 2, 3, 4, 5, 6},
     {"The capture ends after page 6; page 7 and any after it are missing."},
     1},
    {"the last page cut in the middle",
     {1, 2, 3, 4, 5, 6, -7},
     {"The capture ends inside page 7."},
     1},
    {"all pages after a 7 KB unrelated message", {1, 2, 3, 4, 5, 6, 7}, {}, 0, true, kYes},
};

TEST(CapturePages, TheExtractorReadsPagesInPageOrderAndTellsWhatIsMissing) {
  TempDir dir;
  // 5750 bytes from a fixed seed, a control byte first: 122 data lines and the trailer,
  // 130 body lines, which with 20 lines a page and none reserved fill seven pages, the
  // last one holding data lines and the trailer.
  std::string original = "\x01";
  uint32_t seed = 12345;
  while (original.size() < 5750) {
    seed = seed * 1103515245u + 12345u;
    original += static_cast<char>(seed >> 24);
  }
  const std::vector<std::string> pages =
      writePages("DATA.BIN", original, "\r\r20\r0\r", "DATA", ".BAS");

  std::vector<Row> rows = {{"all pages", {1, 2, 3, 4, 5, 6, 7}, {}, 0}};
  rows.insert(rows.end(), kCommonRows.begin(), kCommonRows.end());
  // Page 1 comes last, past the first 4096 bytes: the capture is proposed.
  rows.push_back({"all reversed",
                  {7, 6, 5, 4, 3, 2, 1},
                  {"Out of order: read in page order."},
                  0,
                  false,
                  kYes});
  // The quoted copy of page 1 is no page: the one that begins a line is.
  rows.push_back({"a reply quoting page 1 first", {1, 2, 3, 4, 5, 6, 7}, {}, 0, false, "", 1});
  // Without page 1 nothing is written. The find is a question now, as every find beyond
  // the first bytes is (a note can look like a page), and Y shows what is missing.
  rows.push_back({"without page 1", {2, 3, 4, 5, 6, 7}, {"Missing: page 1."}, 1, false, kYes});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile("CAPTURE.TXT", capture(pages, row));
    fs::remove("DATA.BIN");
    RunResult r = run("capture.txt", row.answers);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, row.status) << r.output;
    const bool extracted = row.status == 0;
    const std::string result =
        extracted ? "DATA.BIN successfully extracted." : "Error reading script.";
    EXPECT_EQ(linesAfter(r.output, result), row.after) << r.output;
    if (extracted) {
      EXPECT_EQ(readFile("DATA.BIN"), original);
    }
    if (row.pages[0] == 2) {
      EXPECT_FALSE(fileExists("DATA.BIN"));
      // The question is longer than a row and goes on on the next one.
      EXPECT_NE(r.output.find("This file holds part of a binary script without its page 1. "
                              "Show what is missing\n (Y/N) [Y]? Y\n"),
                std::string::npos)
          << r.output;
    }
  }
}

TEST(CapturePages, TheFilterReadsPagesInPageOrderAndTellsWhatIsMissing) {
  TempDir dir;
  // 40 lines, one of them broken in two, that with 10 lines a page and none reserved fill
  // seven pages of six lines each but the last.
  std::string original;
  for (int i = 1; i <= 39; ++i) {
    original += "Line " + std::to_string(i) + " of the notes\r\n";
    if (i == 20) original += std::string(70, 'x') + "\r\n";
  }
  const std::vector<std::string> pages =
      writePages("NOTES.TXT", original, "\r\r\r10\r0\r", "NOTES", ".TV");

  writeFile("CAPTURE.TXT", capture(pages, {"", {1, 2, 3, 4, 5, 6, 7}, {}, 0}));
  RunResult whole = run("capture.txt", "\r");
  ASSERT_EQ(whole.exitStatus, 0) << whole.output;
  EXPECT_EQ(linesAfter(whole.output, "Complete!"), Lines{});
  const std::string text = readFile("CAPTUR.OUT");
  // The whole capture gives the input back.
  EXPECT_EQ(text, original);

  std::vector<Row> rows = kCommonRows;
  rows.push_back({"all reversed", {7, 6, 5, 4, 3, 2, 1}, {"Out of order: read in page order."}, 0});
  rows.push_back({"page 1 left out", {2, 3, 4, 5, 6, 7}, {"Missing: page 1."}, 1});
  // The quoted copy of page 2 is no page, so the whole page 2 is not taken for a copy.
  rows.push_back({"a reply quoting page 2 first", {1, 2, 3, 4, 5, 6, 7}, {}, 0, false, "", 2});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile("CAPTURE.TXT", capture(pages, row));
    RunResult r = run("capture.txt", row.answers + "\r");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, row.status) << r.output;
    EXPECT_EQ(linesAfter(r.output, "Complete!"), row.after) << r.output;
    if (row.status == 0) {
      EXPECT_EQ(readFile("CAPTUR.OUT"), text);
    }
  }
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// A marker past the first 4096 bytes at the start of a line is a proposal: Y (or --yes)
// reads the capture, N goes on as for a file without a marker, and -w or -s skip the
// question. The answers after it move down by one.
TEST(CapturePages, AMarkerDeepInAMailboxIsProposed) {
  const std::string mail = unrelatedMail();
  const std::string page =
      crlf({"'>>> Start of page 1.", "", "The message", "",
            "'" + std::string(6, '_') + "O_/" + std::string(18, '_') + "| SNIP |" +
                std::string(18, '_') + "\\_O" + std::string(6, '_'),
            ""});
  // A quoted copy of the marker comes first and does not count.
  const std::string quoted = "> '>>> Start of page 1.\r\n";
  const std::string box = mail + quoted + page;
  const std::string question = "This file holds a split message from byte " +
                               std::to_string(mail.size() + quoted.size() + 1) +
                               ". Filter it (Y/N) [Y]? ";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string answers;
    std::string shown;  // the question as answered; empty: not asked
    std::string made;   // a file the run leaves besides BOX
  };
  const std::vector<Case> cases = {
      {"Y", {"box"}, "Y\r\r", question + "Y", "BOX.OUT"},
      {"empty answer", {"box"}, "\r\r", question + "Y", "BOX.OUT"},
      {"--yes", {"--yes", "box"}, "", question + "Y", "BOX.OUT"},
      {"N", {"box"}, "N\r\r\r\r\r\r", question + "N", "BOX1.TV"},
      {"-w", {"-w", "box"}, "\r\r\r\r", "", "BOX1.TV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile("BOX", box);
    RunOptions options;
    options.args = c.args;
    options.dir = dir.path();
    options.input = c.answers;
    RunResult r = runTavrin(options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const Lines lines = transcriptLines(r.output);
    if (c.shown.empty()) {
      EXPECT_EQ(r.output.find("This file holds"), std::string::npos) << r.output;
    } else {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.shown), lines.end()) << r.output;
    }
    // Declined, the file meets the recommendation and the format question as any text.
    const bool wrapped = c.made == "BOX1.TV";
    EXPECT_EQ(r.output.find("I recommend using the message wrapper (N) on this file.") !=
                  std::string::npos,
              wrapped)
        << r.output;
    ASSERT_TRUE(fileExists(c.made)) << r.output;
    if (!wrapped) {
      EXPECT_EQ(readFile(c.made), "The message\r\n");
    }
  }
}

}  // namespace
}  // namespace tavrin::testing
