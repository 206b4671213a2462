#include "split/message_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/tavrin_error.h"
#include "format/message_format.h"
#include "split/line_wrapper.h"
#include "support/temp_dir.h"
#include "textio/line_reader.h"

namespace tavrin {
namespace {

using testing::crlf;
using testing::fileExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::string kTop(kSnipBannerTop);
const std::string kBottom(kSnipBannerBottom);
const std::string kCreation(kCreationLine);

// Every text the cursor's row showed while the run drew, in order, repeats left out.
struct RowRecorder : ScreenSink {
  void changed(const ScreenModel& model) override {
    std::string row = model.rowText(model.cursorRow);
    if (seen.empty() || seen.back() != row) seen.push_back(row);
  }
  void cleared(const ScreenModel&) override {}
  void beforeScroll(const ScreenModel&) override {}
  void flush(const ScreenModel&) override {}
  void finish(const ScreenModel&) override {}
  bool showed(const std::string& row) const {
    return std::find(seen.begin(), seen.end(), row) != seen.end();
  }
  std::vector<std::string> seen;
};

struct SplitRun {
  ScriptedKeys keys;
  RowRecorder recorder;
  Console console{25, &recorder, &keys};

  // Splits input as the mode finds it: the input already open on channel 1.
  void run(std::string_view input, const std::string& prefix, int pageLength, int reservedLines,
           int tabWidth = 4, bool utf8Names = false) {
    writeFile("INPUT.TXT", input);
    RunSettings settings;
    settings.inputName = "INPUT.TXT";
    settings.baseName = "INPUT.TXT";
    settings.prefix = prefix;
    settings.tabWidth = tabWidth;
    settings.pageLength = pageLength;
    settings.reservedLines = reservedLines;
    settings.utf8Names = utf8Names;
    auto fs = makePosixFileSystem();
    const std::size_t open = testing::openDescriptorCount();
    splitMessage(console, *fs, settings);
    EXPECT_EQ(testing::openDescriptorCount(), open);  // every file closed
  }
  std::vector<std::string> rows(int count) const {
    std::vector<std::string> out;
    for (int row = 1; row <= count; ++row) out.push_back(console.screen().rowText(row));
    return out;
  }
};

const std::string kDemoText = crlf({"Meeting notes", "Room 4 at ten", "Bring the reports"});

TEST(MessageSplitter, WritesTheTwoPageExample) {
  TempDir dir;
  SplitRun split;
  split.run(kDemoText + crlf({"", "Lunch follows"}), "DEMO", 9, 2);

  const std::string page1 = readFile("DEMO1.TV");
  EXPECT_EQ(page1, crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "", "Meeting notes",
                         "Room 4 at ten", "Bring the reports", "", "'>>> Continued on page 2 "}));
  EXPECT_EQ(page1.size(), 264u);
  EXPECT_EQ(page1.find(kPageMarker), 161u);
  // The empty input line opens page 2's body and is written, so that it comes back.
  const std::string page2 = readFile("DEMO2.TV");
  EXPECT_EQ(page2, crlf({"'>>> Start of page 2.", "", "", "Lunch follows", "", kTop, kBottom, ""}));
  EXPECT_EQ(page2.size(), 170u);
  EXPECT_FALSE(fileExists("DEMO3.TV"));

  EXPECT_EQ(split.rows(6),
            (std::vector<std::string>{"", "Now writing: DEMO1.TV", "Now writing: DEMO2.TV", "",
                                      "Complete!", ""}));
  const Cell& c = split.console.screen().at(5, 1);
  EXPECT_EQ(c.fg, 7);
  EXPECT_EQ(c.bg, 0);
}

// Empty lines at the end of the input are text: they go on the page that holds them, which
// closes as any last page does.
TEST(MessageSplitter, EmptyLastLinesGoOnTheLastPageWithItsClosingEnding) {
  TempDir dir;
  SplitRun split;
  split.run(kDemoText + crlf({""}), "DEMO", 9, 2);

  EXPECT_EQ(readFile("DEMO1.TV").size(), 264u);
  EXPECT_EQ(readFile("DEMO2.TV"), crlf({"'>>> Start of page 2.", "", "", "", kTop, kBottom, ""}));
  EXPECT_FALSE(fileExists("DEMO3.TV"));
  EXPECT_EQ(split.rows(5), (std::vector<std::string>{"", "Now writing: DEMO1.TV",
                                                     "Now writing: DEMO2.TV", "", "Complete!"}));
}

std::string numberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "L" + std::to_string(n) + "\r\n";
  return text;
}

// Page length 5 and no reserved lines: one input line per page.
TEST(MessageSplitter, PageTenIsNamedByTheLongerContinuationLine) {
  TempDir dir;
  SplitRun split;
  split.run(numberedLines(10), "NOTES", 5, 0);

  EXPECT_EQ(readFile("NOTES9.TV"),
            crlf({"'>>> Start of page 9.", "", "L9", "", "'>>> Continued on page 10 "}));
  EXPECT_EQ(readFile("NOTES10.TV"),
            crlf({"'>>> Start of page 10.", "", "L10", "", kTop, kBottom, ""}));
  EXPECT_TRUE(split.recorder.showed("Now writing: NOTES10.TV"));
}

// With one body line a page, each empty line at the end takes a page of its own.
TEST(MessageSplitter, EmptyLastLinesTakeTheirBodyLines) {
  TempDir dir;
  SplitRun split;
  split.run(numberedLines(9) + "\r\n\r\n", "REPORTS", 5, 0);

  EXPECT_EQ(readFile("REPORT10.TV"),
            crlf({"'>>> Start of page 10.", "", "", "", "'>>> Continued on page 11 "}));
  EXPECT_EQ(readFile("REPORT11.TV"),
            crlf({"'>>> Start of page 11.", "", "", "", kTop, kBottom, ""}));
  EXPECT_FALSE(fileExists("REPORT12.TV"));
}

TEST(MessageSplitter, ALineBegunOnTheLastBodyNumberKeepsAllItsPiecesOnThePage) {
  TempDir dir;
  SplitRun split;
  const std::string literal =
      "A$ = \"This string literal is long enough that it has to be broken more than once, as "
      "it runs past two whole page lines of text\"";
  split.run(crlf({"one", "two", "three", "four", literal, "after"}), "WRAP", 9, 0);

  EXPECT_EQ(readFile("WRAP1.TV"),
            crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "", "one", "two", "three",
                  "four", "A$ = \"This string literal is long enough that it has to be\"+_",
                  "\" broken more than once, as it runs past two whole page lines of\"+_",
                  "\" text\"", "", "'>>> Continued on page 2 "}));
  EXPECT_EQ(readFile("WRAP2.TV"),
            crlf({"'>>> Start of page 2.", "", "after", "", kTop, kBottom, ""}));
}

// Empty lines are written wherever they fall, at the top of a page and on its last regular
// number too; every line is right-trimmed (a line of blanks is then empty), and tabs are
// expanded, or kept with width 0.
TEST(MessageSplitter, EmptyBlankAndTabbedLines) {
  TempDir dir;
  SplitRun split;
  split.run(crlf({"", "", "  ", "b  ", "", "\tc", "   ", "d\t "}), "BLANK", 9, 0, 3);

  EXPECT_EQ(readFile("BLANK1.TV"), crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "", "",
                                         "", "", "b", "", "", "'>>> Continued on page 2 "}));
  EXPECT_EQ(readFile("BLANK2.TV"),
            crlf({"'>>> Start of page 2.", "", "   c", "", "d", "", kTop, kBottom, ""}));

  SplitRun keep;
  keep.run(crlf({"\tc", "d\t "}), "KEEP", 9, 0, kKeepTabs);
  EXPECT_EQ(readFile("KEEP1.TV"), crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "",
                                        "\tc", "d\t", "", kTop, kBottom, ""}));
}

TEST(MessageSplitter, ReservingTheWholeFirstPageStartsTheTextOnPageTwo) {
  for (int reserved : {5, 7}) {
    TempDir dir;
    SplitRun split;
    split.run(crlf({"text"}), "RES", 9, reserved);

    EXPECT_EQ(readFile("RES1.TV"), crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "", "",
                                         "'>>> Continued on page 2 "}))
        << reserved;
    EXPECT_EQ(readFile("RES2.TV"),
              crlf({"'>>> Start of page 2.", "", "text", "", kTop, kBottom, ""}))
        << reserved;
  }
}

TEST(MessageSplitter, OnlyEmptyLinesAreWrittenAsText) {
  TempDir dir;
  SplitRun split;
  split.run("\r\n\r\n\r\n", "VOID", 9, 2);

  EXPECT_EQ(readFile("VOID1.TV"), crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "", "",
                                        "", "", "", kTop, kBottom, ""}));
  EXPECT_FALSE(fileExists("VOID2.TV"));
  EXPECT_EQ(split.rows(4),
            (std::vector<std::string>{"", "Now writing: VOID1.TV", "", "Complete!"}));
}

// Progress is drawn at body numbers 4, 8, ... from the position of the next byte to read.
TEST(MessageSplitter, ProgressShowsTheShareReadWithTheSpinnerTurningWithIt) {
  TempDir dir;
  SplitRun split;
  std::string input;
  for (int n = 0; n < 10; ++n) input += "abc\r\n";
  split.run(input, "P", 9, 0);
  // Before the 4th line of page 1: 15 of 50 bytes read, p = 16, 32% ("|" for 0 mod 4).
  EXPECT_TRUE(split.recorder.showed("Now writing: P1.TV \xB3  32%"));
  // Before the 4th line of page 2: p = 41, 82%, "-" for 2 mod 4.
  EXPECT_TRUE(split.recorder.showed("Now writing: P2.TV -  82%"));
  EXPECT_FALSE(split.recorder.showed("Now writing: P3.TV"));
}

TEST(MessageSplitter, ThePercentageRunsPastAHundredOnceTheInputIsRead) {
  TempDir dir;
  SplitRun split;
  split.run(std::string(48, 'x') + "\r\n", "SHORT", 9, 0);
  // p is 51 once all 50 bytes are read: 102%, spinner "-".
  EXPECT_TRUE(split.recorder.showed("Now writing: SHORT1.TV - 102%"));
  EXPECT_EQ(split.rows(2)[1], "Now writing: SHORT1.TV");
}

TEST(MessageSplitter, ThePercentageStaysRightOnInputsAbove21Megabytes) {
  TempDir dir;
  // NUL bytes are dropped by line reading, so a sparse run of them makes a large input
  // of three short lines.
  const std::uintmax_t size = 22'000'000;
  writeFile("BIG.TXT", "A\r\n");
  std::filesystem::resize_file("BIG.TXT", size - 5);
  std::ofstream("BIG.TXT", std::ios::binary | std::ios::app) << "\r\nB\r\n";
  ASSERT_EQ(std::filesystem::file_size("BIG.TXT"), size);
  ScriptedKeys keys;
  RowRecorder recorder;
  Console console(25, &recorder, &keys);
  RunSettings settings;
  settings.inputName = "BIG.TXT";
  settings.prefix = "BIG";
  settings.pageLength = 9;
  settings.reservedLines = 0;
  auto fs = makePosixFileSystem();
  splitMessage(console, *fs, settings);
  // At body number 4 all 22,000,000 bytes are read: 100 × 22,000,001 needs more than 32 bits.
  EXPECT_TRUE(recorder.showed("Now writing: BIG1.TV \xB3 100%"));
  EXPECT_EQ(readFile("BIG1.TV"), crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "", "A",
                                       "", "B", "", kTop, kBottom, ""}));
}

std::string lfOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The page files of a run, in page order.
std::vector<std::string> pagesOf(const std::string& prefix) {
  std::vector<std::string> pages;
  for (int n = 1; fileExists(prefix + std::to_string(n) + ".TV"); ++n) {
    pages.push_back(readFile(prefix + std::to_string(n) + ".TV"));
  }
  return pages;
}

// A text whose lines end in LF alone gives the pages of the same text with CR LF, byte
// for byte, in every shape of page: broken lines, empty lines at the top and on the last
// number, a withdrawn last page, a page of only empty lines.
TEST(MessageSplitter, AnLfTextGivesThePagesOfItsCrLfTwin) {
  const std::string longLine =
      "The meeting starts at ten in room four, and everyone should bring the reports along.";
  const std::string texts[] = {
      kDemoText + crlf({"", "Lunch follows"}),
      kDemoText + crlf({""}),
      crlf({"", "", "  ", "b  ", "", "\tc", "   ", "d", longLine, "", "", "e"}),
      "\r\n\r\n\r\n",
      kDemoText + "no line end",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::vector<std::string> crlfPages;
    {
      TempDir dir;
      SplitRun split;
      split.run(text, "TWIN", 9, 2);
      crlfPages = pagesOf("TWIN");
    }
    TempDir dir;
    SplitRun split;
    split.run(lfOnly(text), "TWIN", 9, 2);
    ASSERT_FALSE(crlfPages.empty());
    EXPECT_EQ(pagesOf("TWIN"), crlfPages);
  }
}

// A text line that ends like a piece (in "_" after a character other than a blank), or in
// "_" and one or more ":", gets one ":" more, on its last piece when it is cut; other lines
// are written as before.
TEST(MessageSplitter, TextLinesEndingInUnderscoreAreMarkedWhole) {
  TempDir dir;
  SplitRun split;
  const std::string rule(40, '_');
  const std::string longName = std::string(70, 'n') + "_";
  split.run(crlf({"my_var_   ", "Hello,", rule, "A$ = \"x\"+_", "a_", "x _", "__", longName,
                  "_:", "a_::", "plain:"}),
            "UND", 20, 0);
  EXPECT_EQ(readFile("UND1.TV"), crlf({kTop,
                                       kBottom,
                                       kCreation,
                                       "'>>> Start of page 1.",
                                       "",
                                       "my_var_:",
                                       "Hello,",
                                       rule + ":",
                                       "A$ = \"x\"+_:",
                                       "a_",
                                       "x _",
                                       "__",
                                       std::string(64, 'n') + "_",
                                       "nnnnnn_:",
                                       "_::",
                                       "a_:::",
                                       "plain:",
                                       "",
                                       kTop,
                                       kBottom,
                                       ""}));
}

// Lines are read whole up to 1 MiB; a longer line, or one that tab expansion takes past
// 1 MiB, ends the run with its line number and takes away every page the run wrote.
TEST(MessageSplitter, LongLinesUpToOneMebibyte) {
  TempDir dir;
  SplitRun split;
  const std::string longLine = std::string(39999, 'w') + "_";
  split.run(crlf({"a", longLine, "b"}), "LONG", 9, 0);
  const std::string page1 = readFile("LONG1.TV");
  // All 625 lines of the long line (cuts at column 65 keep 64 characters each) stay on
  // page 1, its last piece marked whole.
  EXPECT_EQ(std::count(page1.begin(), page1.end(), '\n'), 5 + 1 + 625 + 2);
  EXPECT_TRUE(
      page1.ends_with("\r\n" + std::string(63, 'w') + "_:\r\n\r\n'>>> Continued on page 2 \r\n"));
  EXPECT_EQ(readFile("LONG2.TV"), crlf({"'>>> Start of page 2.", "", "b", "", kTop, kBottom, ""}));

  // The UTF-8 prefix of six two-byte characters names its pages by whole characters; the
  // file named by its first six bytes is another one.
  const std::string wide = "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84";
  struct Case {
    std::string text;
    std::string prefix;
    bool utf8Names;
    std::string report;
  } cases[] = {
      {numberedLines(20) + std::string(kMaxLineLength + 1, 'x') + "\nafter\n", "OLD", false,
       "Line too long (line 21) while reading INPUT.TXT"},
      {numberedLines(20) + "\t" + std::string(kMaxLineLength - 3, 'x') + "\n", "OLD", false,
       "Line too long (line 21) while reading INPUT.TXT"},
      {numberedLines(20) + std::string(kMaxLineLength + 1, 'x') + "\n", wide, true,
       "Line too long (line 21) while reading INPUT.TXT"},
  };
  for (const Case& c : cases) {
    TempDir other;
    writeFile("OTHER1.TV", "a page of another run");
    writeFile(wide.substr(0, 6) + "1.TV", "a file of another name");
    SplitRun failing;
    std::string report;
    try {
      failing.run(c.text, c.prefix, 5, 0, 4, c.utf8Names);
    } catch (const TavrinError& e) {
      report = e.reportLine();
    }
    EXPECT_EQ(report, c.report);
    // Pages 1 to 20 were written and are gone again; what was there before stays.
    EXPECT_EQ(testing::filesIn("."),
              (std::vector<std::string>{"INPUT.TXT", "OTHER1.TV", wide.substr(0, 6) + "1.TV"}))
        << c.prefix;
  }
}

// A stray Ctrl-Z is a byte of its line; only one that nothing but line ends, NUL and
// Ctrl-Z bytes follow ends the text.
TEST(MessageSplitter, AStrayCtrlZIsKept) {
  TempDir dir;
  SplitRun split;
  split.run("one\r\nt\x1Awo\r\nthree\r\n\x1A\r\n\x1A", "CZ", 9, 0);
  EXPECT_EQ(readFile("CZ1.TV"), crlf({kTop, kBottom, kCreation, "'>>> Start of page 1.", "", "one",
                                      "t\x1Awo", "three", "", kTop, kBottom, ""}));
}

TEST(MessageSplitter, APageThatCannotBeCreatedEndsTheRunAndKeepsTheEarlierPages) {
  TempDir dir;
  std::filesystem::create_directory("DEMO2.TV");
  SplitRun split;
  EXPECT_THROW(split.run(kDemoText + crlf({"", "Lunch follows"}), "DEMO", 9, 2), TavrinError);
  EXPECT_EQ(readFile("DEMO1.TV").size(), 264u);
}

}  // namespace
}  // namespace tavrin
