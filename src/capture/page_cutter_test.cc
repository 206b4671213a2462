#include "capture/page_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/page_lines.h"
#include "common/tavrin_error.h"
#include "format/message_format.h"
#include "format/script_format.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

using Lines = std::vector<std::string>;

ScriptedKeys keys("");

std::string joinLines(const Lines& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Three pages of a script and of a message, small enough to read in a failure; tag tells
// two postings apart.
Lines scriptPage(int n, const std::string& tag = "a") {
  switch (n) {
    case 1:
      return {headerLine1(), headerLine2("DATA.BIN"), std::string(headerLine3()), "G\"" + tag,
              continuedLine(2)};
    case 2:
      return {startLine(2), "G\"b", "N=3:K=255:IF LEN(C$)<>4 THEN ?\"Bad script!\":END",
              continuedLine(3)};
    default:
      return {startLine(3), "?:IF C=9 THEN ?", std::string(kLastTrailerLine)};
  }
}

Lines messagePage(int n, const std::string& tag = "a") {
  const std::string marker = pageMarkerLine(n);
  if (n < 3) return {marker, "", "text " + tag + std::to_string(n), "", continuationLine(n + 1)};
  return {marker,
          "",
          "text " + tag + "3",
          "",
          std::string(kSnipBannerTop),
          std::string(kSnipBannerBottom),
          ""};
}

struct Piece {
  int page = 0;           // 0: the junk below
  std::string tag = "a";  // the posting
  bool cutShort = false;  // the page is cut off in its middle
  bool quoted = false;    // each line quoted by a reply ("> ")
};

// Mail between pages: apostrophe lines and look-alikes of every page-break line, none of
// which may start, end or continue a page.
const Lines kJunk = {
    "From: someone",
    "'a comment of the mail",
    "> '>> Start: pg. 2",
    "> '>>> Start of page 2.",
    "'>> Continued on pg. 9",
    "'>>> Continued on page 9 ",
    "G\"junk",
    "",
};

TEST(PageCutter, CutsPagesIntoPageOrderAndTellsWhatTheNumbersSay) {
  struct Case {
    std::string name;
    std::vector<Piece> capture;
    std::vector<Piece> joined;  // what the ranges must hold, in order
    Lines report;
    std::string lineEnd = "\r\n";
    std::string before = "";  // bytes before the first piece, on the marker's line
  };
  const std::vector<Case> cases = {
      {"in order", {{1}, {2}, {3}}, {{1}, {2}, {3}}, {}},
      {"in order, LF", {{1}, {2}, {3}}, {{1}, {2}, {3}}, {}, "\n"},
      {"in order, CR", {{1}, {2}, {3}}, {{1}, {2}, {3}}, {}, "\r"},
      {"swapped", {{1}, {3}, {2}}, {{1}, {2}, {3}}, {"Out of order: read in page order."}},
      {"reversed", {{3}, {2}, {1}}, {{1}, {2}, {3}}, {"Out of order: read in page order."}},
      {"doubled",
       {{1}, {2}, {2, "b"}, {3}},
       {{1}, {2}, {3}},
       {"Given twice: page 2; the first copy was used."}},
      {"page 1 doubled before the end",
       {{1}, {1, "b"}, {2}, {3}},
       {{1}, {2}, {3}},
       {"Given twice: page 1; the first copy was used."}},
      {"a later copy of a whole posting's page",
       {{1}, {2}, {3}, {2}},
       {{1}, {2}, {3}},
       {"Given twice: page 2; the first copy was used."}},
      {"missing", {{1}, {3}}, {{1}, {3}}, {"Missing: page 2."}},
      {"last page left out",
       {{1}, {2}},
       {{1}, {2}},
       {"The capture ends after page 2; page 3 and any after it are missing."}},
      {"last page cut short",
       {{1}, {2}, {3, "a", true}},
       {{1}, {2}, {3, "a", true}},
       {"The capture ends inside page 3."}},
      {"mail between pages", {{1}, {0}, {2}, {0}, {0}, {3}, {0}}, {{1}, {2}, {3}, {0}}, {}},
      // A page that runs into the next page without its continuation line or its end.
      {"a page cut short",
       {{1}, {2, "a", true}, {3}},
       {{1}, {2, "a", true}, {3}},
       {"Cut short: page 2."}},
      {"a page cut short, a whole copy later",
       {{1}, {2, "a", true}, {3}, {2}},
       {{1}, {2}, {3}},
       {"Given twice: page 2; the first whole copy was used."}},
      {"a page cut short twice, the first copy used",
       {{1}, {2, "a", true}, {2, "b", true}, {3}},
       {{1}, {2, "a", true}, {3}},
       {"Cut short: page 2.", "Given twice: page 2; the first copy was used."}},
      {"marker inside a line", {{1}, {2}, {3}}, {{1}, {2}, {3}}, {}, "\r\n", "> "},
      // The marker found is a reply's quoted copy of a page that begins a line further on.
      {"quoted copy of page 1 first",
       {{1, "q", false, true}, {0}, {1}, {2}, {3}},
       {{1}, {2}, {3}},
       {}},
      {"quoted copy of page 2 first",
       {{2, "q", false, true}, {0}, {1}, {2}, {3}},
       {{1}, {2}, {3}},
       {}},
  };
  for (CaptureFormat format : {CaptureFormat::Script, CaptureFormat::Message}) {
    const bool script = format == CaptureFormat::Script;
    for (const Case& c : cases) {
      SCOPED_TRACE((script ? "script: " : "message: ") + c.name);
      auto text = [&](const Piece& p) {
        if (p.page == 0) return joinLines(kJunk, c.lineEnd);
        Lines lines = script ? scriptPage(p.page, p.tag) : messagePage(p.page, p.tag);
        if (p.cutShort) lines.resize(script ? 2 : 3);  // before its ending
        if (p.quoted) {
          for (std::string& line : lines) line = "> " + line;
        }
        return joinLines(lines, c.lineEnd);
      };
      std::string capture = c.before;
      int64_t marker = 0;
      for (const Piece& p : c.capture) {
        if (marker == 0 && (p.page == 1 || (!script && p.page != 0))) {
          marker = static_cast<int64_t>(capture.size()) + (p.quoted ? 3 : 1);
        }
        capture += text(p);
      }
      std::string expected;
      for (const Piece& p : c.joined) expected += text(p);
      // After the last page, only what follows it in the input belongs to it.
      if (!c.joined.empty() && c.joined.back().page == 0 && c.capture.back().page != 0) {
        expected.resize(expected.size() - text({0}).size());
      }

      TempDir dir;
      writeFile("capture.txt", capture);
      auto fs = makePosixFileSystem();
      LineReader in(*fs, "CAPTURE.TXT");
      Console console(25, nullptr, &keys);
      CutCapture cut = cutCapture(console, in, marker, format);
      std::string joined;
      for (const ByteRange& r : cut.ranges) {
        joined += capture.substr(static_cast<std::size_t>(r.begin - 1),
                                 static_cast<std::size_t>(r.end - r.begin));
      }
      EXPECT_EQ(joined, expected);
      EXPECT_EQ(reportLines(cut.report), c.report);
      EXPECT_EQ(reportsIncomplete(cut.report), !c.report.empty() &&
                                                   !c.report[0].starts_with("Given") &&
                                                   !c.report[0].starts_with("Out"));
    }
  }
}

// After a whole posting, a page equal to that posting's page of its number is a copy; any
// other page belongs to another posting, which begins at its page 1, and is left out when
// that page 1 never comes.
TEST(PageCutter, PagesAfterAWholePostingAreCopiesOrAnotherPostings) {
  auto pages = [](std::initializer_list<std::pair<int, const char*>> list) {
    std::string text;
    for (const auto& [n, tag] : list) text += joinLines(messagePage(n, tag), "\r\n");
    return text;
  };
  const std::string first = pages({{1, "a"}, {2, "a"}, {3, "a"}});
  struct Case {
    std::string name;
    std::string capture;
    std::string joined;
    Lines report;
    bool incomplete;
  };
  const std::vector<Case> cases = {
      {"a posting given twice",
       first + first,
       first,
       {"Given twice: pages 1 to 3; the first copies were used."},
       false},
      {"another posting without its page 1",
       first + pages({{2, "b"}, {3, "b"}}),
       first,
       {"Without page 1: pages 2 to 3, after a whole posting."},
       true},
      {"another posting whose page 1 comes after its page 2",
       first + pages({{2, "b"}, {1, "b"}, {3, "b"}}),
       first + pages({{1, "b"}, {2, "b"}, {3, "b"}}),
       {"Out of order: read in page order."},
       false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("capture.txt", c.capture);
    auto fs = makePosixFileSystem();
    LineReader in(*fs, "CAPTURE.TXT");
    Console console(25, nullptr, &keys);
    CutCapture cut = cutCapture(console, in, 1, CaptureFormat::Message);
    std::string joined;
    for (const ByteRange& r : cut.ranges) {
      joined += c.capture.substr(static_cast<std::size_t>(r.begin - 1),
                                 static_cast<std::size_t>(r.end - r.begin));
    }
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(reportLines(cut.report), c.report);
    EXPECT_EQ(reportsIncomplete(cut.report), c.incomplete);
  }
}

// In mail a page ends at the end of the part it began in, with nothing of the next part.
TEST(PageCutter, APageNeverRunsPastTheEndOfItsPart) {
  const Lines page2 = {pageMarkerLine(2), "", "text a2"};  // its continuation line lost
  const std::string capture = joinLines(messagePage(1), "\r\n") + joinLines(page2, "\r\n") +
                              joinLines(kJunk, "\r\n") + joinLines(messagePage(3), "\r\n");
  const int64_t page2End = static_cast<int64_t>(joinLines(messagePage(1), "\r\n").size() +
                                                joinLines(page2, "\r\n").size() + 1);
  const std::vector<int64_t> partEnds = {page2End, page2End + 30,
                                         static_cast<int64_t>(capture.size()) + 1};
  TempDir dir;
  writeFile("capture.txt", capture);
  auto fs = makePosixFileSystem();
  LineReader in(*fs, "CAPTURE.TXT");
  Console console(25, nullptr, &keys);
  CutCapture cut = cutCapture(console, in, 1, CaptureFormat::Message, partEnds);
  std::string joined;
  for (const ByteRange& r : cut.ranges) {
    joined += capture.substr(static_cast<std::size_t>(r.begin - 1),
                             static_cast<std::size_t>(r.end - r.begin));
  }
  EXPECT_EQ(joined, joinLines(messagePage(1), "\r\n") + joinLines(page2, "\r\n") +
                        joinLines(messagePage(3), "\r\n"));
  EXPECT_EQ(reportLines(cut.report), Lines{"Cut short: page 2."});
  EXPECT_TRUE(reportsIncomplete(cut.report));
}

// A page 1 after a posting that has ended begins a second posting: a message gives both,
// each in page order; a script gives its first only.
TEST(PageCutter, APageOneAfterTheEndBeginsASecondPosting) {
  std::string first, second;
  for (int n : {1, 2, 3}) first += joinLines(messagePage(n), "\r\n");
  for (int n : {1, 3, 2}) second += joinLines(messagePage(n, "b"), "\r\n");
  std::string secondInOrder;
  for (int n : {1, 2, 3}) secondInOrder += joinLines(messagePage(n, "b"), "\r\n");
  std::string script;
  for (int n : {1, 2, 3}) script += joinLines(scriptPage(n), "\r\n");
  const std::string junk = joinLines(kJunk, "\r\n");

  TempDir dir;
  for (CaptureFormat format : {CaptureFormat::Message, CaptureFormat::Script}) {
    const bool isScript = format == CaptureFormat::Script;
    const std::string capture = isScript ? script + junk + script : first + junk + second;
    writeFile("capture.txt", capture);
    auto fs = makePosixFileSystem();
    LineReader in(*fs, "CAPTURE.TXT");
    Console console(25, nullptr, &keys);
    CutCapture cut = cutCapture(console, in, 1, format);
    std::string joined;
    for (const ByteRange& r : cut.ranges) {
      joined += capture.substr(static_cast<std::size_t>(r.begin - 1),
                               static_cast<std::size_t>(r.end - r.begin));
    }
    if (isScript) {
      EXPECT_EQ(joined, script + junk);
      EXPECT_EQ(reportLines(cut.report), Lines{});
    } else {
      // The first posting's last page runs up to the second's first start line.
      EXPECT_EQ(joined, first + junk + secondInOrder);
      EXPECT_EQ(reportLines(cut.report), Lines{"Out of order: read in page order."});
    }
  }
}

// A start line without digits starts no page, and whatever follows it up to the next page
// is left out.
TEST(PageCutter, AStartLineWithoutDigitsStartsNoPage) {
  for (CaptureFormat format : {CaptureFormat::Script, CaptureFormat::Message}) {
    const bool script = format == CaptureFormat::Script;
    Lines page2 = script ? scriptPage(2) : messagePage(2);
    page2[0] = script ? "'>> Start: pg." : "'>>> Start of page .";
    const std::string one = joinLines(script ? scriptPage(1) : messagePage(1), "\r\n");
    const std::string three = joinLines(script ? scriptPage(3) : messagePage(3), "\r\n");
    const std::string capture = one + joinLines(page2, "\r\n") + three;
    TempDir dir;
    writeFile("capture.txt", capture);
    auto fs = makePosixFileSystem();
    LineReader in(*fs, "CAPTURE.TXT");
    Console console(25, nullptr, &keys);
    CutCapture cut = cutCapture(console, in, 1, format);
    ASSERT_EQ(cut.ranges.size(), 2u);
    EXPECT_EQ(capture.substr(cut.ranges[0].begin - 1, cut.ranges[0].end - cut.ranges[0].begin),
              one);
    EXPECT_EQ(cut.ranges[1].end, static_cast<int64_t>(capture.size()) + 1);
    EXPECT_EQ(reportLines(cut.report), Lines{"Missing: page 2."});
  }
}

TEST(PageCutter, ReportListsPagesAsSinglesAndSpans) {
  CaptureReport report;
  report.missing = {{3, 3}, {5, 7}};
  report.givenTwice = {{2, 2}, {4, 5}};
  report.outOfOrder = true;
  report.endsAfter = 6;
  report.endsAfterNext = 7;
  EXPECT_EQ(reportLines(report),
            (Lines{"Missing: pages 3, 5 to 7.",
                   "Given twice: pages 2, 4 to 5; the first copies were used.",
                   "Out of order: read in page order.",
                   "The capture ends after page 6; page 7 and any after it are missing."}));
  // A list longer than a row goes on in lines that repeat its lead.
  report = {};
  for (int64_t page = 3; page <= 63; page += 2) report.missing.push_back({page, page});
  report.givenTwice = {{100, 100}};
  EXPECT_EQ(reportLines(report),
            (Lines{"Missing: pages 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35,",
                   "Missing: pages 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63.",
                   "Given twice: page 100; the first copy was used."}));
}

TEST(PageCutter, ReportNamesTheInputsOfAPageGivenTwiceOnePageALine) {
  CaptureReport report;
  report.givenTwice = {{2, 3}};
  report.copiesOfTwice = {{3, {0, 3}}, {2, {1, 2, 3}}};
  const std::string longName = std::string(60, 'x') + ".eml";
  const std::vector<std::string> names = {"msg1.eml", "msg2.eml", longName, "msg4.eml"};
  // Too long for a row: the lead on every line; the tail only on the very last line.
  EXPECT_EQ(reportLines(report, [&](std::size_t i) { return names[i]; }),
            (Lines{"Given twice: page 2, in msg2.eml,", "Given twice: page 2, in " + longName + ",",
                   "Given twice: page 2, in msg4.eml",
                   "Given twice: page 3, in msg1.eml and msg4.eml; the first copies were used."}));
  // Without names, the spans as for one input.
  EXPECT_EQ(reportLines(report), Lines{"Given twice: pages 2 to 3; the first copies were used."});
}

// The ranges read as one file: lines never run from one range into the next, and reading
// past the last is the line reader's end-of-file failure.
TEST(PageLines, ReadsTheRangesInTheirOrderAsOneInput) {
  TempDir dir;
  writeFile("capture.txt", "one\r\ntwo\r\nthree\r\nfour");
  auto fs = makePosixFileSystem();
  LineReader in(*fs, "CAPTURE.TXT");
  PageLines lines(in, {{11, 18}, {1, 6}, {18, 22}});
  Lines read;
  std::string line;
  while (lines.next(line) != LineRead::None) read.push_back(line);
  EXPECT_EQ(read, (Lines{"three", "one", "four"}));
  EXPECT_EQ(lines.next(line), LineRead::None);
  EXPECT_THROW(lines.nextLine(), TavrinError);
}

}  // namespace
}  // namespace tavrin
