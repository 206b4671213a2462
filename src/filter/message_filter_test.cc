#include "filter/message_filter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/tavrin_error.h"
#include "console/key_source.h"
#include "support/failure.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::crlf;
using testing::failureOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using Lines = std::vector<std::string>;

// The lines of a split message, spelled out character by character.
const std::string kBannerTop = "'" + std::string(6, '_') + "O_/" + std::string(18, '_') +
                               "| SNIP |" + std::string(18, '_') + "\\_O" + std::string(6, '_');
const std::string kBannerBottom = "'" + std::string(6, ' ') + "O \\" + std::string(18, ' ') +
                                  "| HERE |" + std::string(18, ' ') + "/ O";
const std::string kCreation = "'This file created by Tavrin! v6.1.";

Lines concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Lines kPage1Head = {kBannerTop, kBannerBottom, kCreation};
const Lines kClosing = {"", kBannerTop, kBannerBottom, ""};

// Page 1 of a message of one page with the given body.
Lines onePage(const Lines& body) {
  return concat({kPage1Head, {"'>>> Start of page 1.", ""}, body, kClosing});
}

struct FilterRun {
  std::string output;
  ScreenModel screen{25};
};

// Filters the capture, stored as `diskName` (input name `inputName`), from its first
// page marker, answering the output-name prompt with `answer`.
FilterRun filterCapture(const std::string& capture, const std::string& answer = "\r",
                        const std::string& inputName = "DEMO.TXT",
                        const std::string& outputName = "DEMO.OUT") {
  writeFile(inputName, capture);
  RunSettings settings;
  settings.inputName = inputName;
  settings.baseName = inputName;
  settings.defaultPrefix = "DEMO";
  settings.markerPosition = static_cast<int64_t>(capture.find("'>>> Start of page")) + 1;
  ScriptedKeys keys(answer);
  Console console(25, nullptr, &keys);
  auto fs = makePosixFileSystem();
  const std::size_t open = testing::openDescriptorCount();
  filterMessage(console, *fs, settings);
  EXPECT_EQ(testing::openDescriptorCount(), open);  // every file closed
  return {readFile(outputName), console.screen()};
}

// The report line of the failure that filtering the capture, stored as DEMO.TXT and read from
// byte 162, ends with; "" (and a test failure) when it ends without one. Files are closed.
std::string filterFailure(const std::string& capture) {
  writeFile("DEMO.TXT", capture);
  RunSettings settings;
  settings.inputName = "DEMO.TXT";
  settings.defaultPrefix = "DEMO";
  settings.markerPosition = 162;
  ScriptedKeys keys("\r");
  Console console(25, nullptr, &keys);
  auto fs = makePosixFileSystem();
  auto failure = failureOf([&] { filterMessage(console, *fs, settings); });
  return failure ? failure->reportLine() : "";
}

TEST(MessageFilterTest, JoinsTheTwoDemoPagesIntoTheMessageBody) {
  TempDir dir;
  const std::string page1 =
      crlf(concat({kPage1Head,
                   {"'>>> Start of page 1.", "", "Meeting notes", "Room 4 at ten",
                    "Bring the reports", "", "'>>> Continued on page 2 "}}));
  const std::string page2 =
      crlf({"'>>> Start of page 2.", "", "Lunch follows", "", kBannerTop, kBannerBottom, ""});
  // The hand-built pages have the sizes and positions of the format.
  ASSERT_EQ(page1.size(), 264u);
  ASSERT_EQ(page2.size(), 168u);
  ASSERT_EQ(page1.find("'>>> Start of page 1."), 161u);
  ASSERT_EQ(page1.substr(237), "'>>> Continued on page 2 \r\n");

  const FilterRun run = filterCapture(page1 + page2);
  EXPECT_EQ(run.output,
            crlf({"Meeting notes", "Room 4 at ten", "Bring the reports", "Lunch follows"}));

  // The default name is shown where the answer field began, in the answer colour.
  EXPECT_EQ(run.screen.rowText(1), "Output filename [DEMO.OUT]? DEMO.OUT");
  EXPECT_EQ(run.screen.at(1, 28).fg, 14);
  EXPECT_EQ(run.screen.at(1, 29).fg, 7);
  EXPECT_TRUE(run.screen.rowIsBlank(2));
  // "Complete!" and its blanks cover "Working..." and the spinner.
  EXPECT_EQ(run.screen.rowText(3), "Complete!");
  EXPECT_EQ(run.screen.cursorRow, 4);
  EXPECT_FALSE(run.screen.cursorVisible);
}

TEST(MessageFilterTest, TypedOutputNameIsCutToSixCharactersAndUpperCased) {
  TempDir dir;
  const FilterRun run = filterCapture(crlf(onePage({"hello"})), "msg.txt\r", "DEMO.TXT", "MSG.TX");
  EXPECT_EQ(run.output, crlf({"hello"}));
  EXPECT_FALSE(std::filesystem::exists("DEMO.OUT"));
  // A typed answer is not re-shown, and the cursor stays shown.
  EXPECT_EQ(run.screen.rowText(1), "Output filename [DEMO.OUT]? msg.tx");
  EXPECT_TRUE(run.screen.cursorVisible);
}

TEST(MessageFilterTest, JoiningCases) {
  const std::string q = "\"";
  struct Case {
    const char* name;
    Lines capture;  // after the banner and creation line of page 1
    Lines output;
  };
  const std::vector<Case> cases = {
      {"string piece",
       onePage({"PRINT " + q + "Hello wor" + q + "+_", q + "ld" + q}),
       {"PRINT " + q + "Hello world" + q}},
      {"plain piece", onePage({"This is a long_", " line"}), {"This is a long line"}},
      {"many pieces of both kinds",
       onePage({"aa_", "bb" + q + "+_", q + "cc_", "dd"}),
       {"aabbccdd"}},
      {"blank before the underscore", onePage({"keep this _"}), {"keep this _"}},
      {"two characters ending in underscore", onePage({"x_", "y"}), {"x_", "y"}},
      {"carry followed by an empty line", onePage({"abc_", "", "def"}), {"", "abcdef"}},
      {"string carry followed by an empty line keeps the dropped quote for later",
       onePage({"A" + q + "+_", "", q + "B"}),
       {"", "AB"}},
      {"trailing blanks go, a line of blanks is empty",
       onePage({"x   ", "    ", "y"}),
       {"x", "", "y"}},
      {"plain carry held at the end is written as it came", onePage({"end_"}), {"end_"}},
      {"string carry held at the end is written as it came",
       onePage({"say " + q + "hi" + q + "+_"}),
       {"say " + q + "hi" + q + "+_"}},
      {"a bare string mark is no piece", onePage({q + "+_", "next"}), {q + "+_", "next"}},
      {"two continuation lines without a page marker between them",
       concat(
           {{"'>>> Start of page 1.", "", "first", "", "'>>> Continued on page 2 ", "junk",
             "'>>> Continued on page 3 ", "", "more junk", "'>>> Start of page 3.", "", "second"},
            kClosing}),
       {"first", "second"}},
      {"page marker not followed by its empty line loses nothing",
       concat({{"'>>> Start of page 1.", "Lunch follows"}, kClosing}),
       {"Lunch follows"}},
      // The wrapper ends a text line that ends in "_" with one blank more.
      {"underscore and exactly one blank make a whole line",
       onePage({"my_var_ ", "", "________ ", "next"}),
       {"my_var_", "", "________", "next"}},
      {"a string mark and one blank make a whole line",
       onePage({"A$ = " + q + "x" + q + "+_ ", q + "y"}),
       {"A$ = " + q + "x" + q + "+_", q + "y"}},
      {"the last piece of a broken line ending in underscore",
       onePage({"abc_", "def_ ", "g"}),
       {"abcdef_", "g"}},
      {"underscore and two blanks is a piece as before", onePage({"abc_  ", "def"}), {"abcdef"}},
      // The wrapper's comment piece ends in "_" and its rest begins with an added apostrophe.
      {"a comment piece loses its mark and the apostrophe of its rest",
       onePage({"x = 1 ' the rate_", "' grows", "don_", "''t stop", "now"}),
       {"x = 1 ' the rate grows", "don't stop", "now"}},
      {"only the apostrophe right after a piece goes",
       onePage({"ab_", "''c", "'d"}),
       {"ab'c", "'d"}},
      // One ":" comes off a joined line that ends in "_" and ":"; the lead comes off a line
      // that, without it, begins with a protected form, and off no other line.
      {"whole-line colon",
       onePage({"my_var_:", "x_::", "ab_", "c_:", "a:", "_"}),
       {"my_var_", "x_:", "abc_", "a:", "_"}},
      {"protecting lead",
       onePage({"-From here", "--From there", "-'>>> Start of page 2.", "- From", "-x",
                "--\x1A'______O_/__x", "-received: by", "xy_", "-'>>> Continued on page 9"}),
       {"From here", "-From there", "'>>> Start of page 2.", "- From", "-x", "-\x1A'______O_/__x",
        "received: by", "xy>>> Continued on page 9"}},
      {"the late closing of older pages",
       concat({{"'>>> Start of page 1.", "", "text", ""}, {kBannerTop, kBannerBottom}}),
       {"text"}},
      {"empty lines at the top and the end of a page",
       onePage({"", "", "text", ""}),
       {"", "", "text", ""}},
      // Mail adds blanks to line ends: a line of blanks after a page marker is its empty
      // line, and holds no text to lose.
      {"page marker followed by a line of blanks",
       concat({{"'>>> Start of page 1.", "   ", "text"}, kClosing}),
       {"text"}},
      // Only a page marker with its page number begins a page's text again.
      {"a marker without a number after the closing banner",
       concat({onePage({"text"}), {"'>>> Start of page two.", "mail"}}),
       {"text"}},
      {"a marker of more than nine digits between pages",
       concat(
           {{"'>>> Start of page 1.", "", "first", "", "'>>> Continued on page 2 ",
             "'>>> Start of page 1234567890.", "", "junk", "'>>> Start of page 2.", "", "second"},
            kClosing}),
       {"first", "second"}},
      {"a marker without a number inside a page is a line of it",
       onePage({"a", "'>>> Start of page", "", "b"}),
       {"a", "'>>> Start of page", "", "b"}},
      // A quoted page line inside a page is a line of the text like any other.
      {"quoted page lines",
       onePage({"> '>>> Continued on page 2 ", "| '>>> Start of page 3.", ">> " + kBannerTop + ".",
                "end"}),
       {"> '>>> Continued on page 2", "| '>>> Start of page 3.", ">> " + kBannerTop + ".", "end"}},
      // A Ctrl-Z before a page line: the end mark of a page file saved on DOS.
      {"Ctrl-Z before the next page's marker",
       concat({{"'>>> Start of page 1.", "", "first", "", "'>>> Continued on page 2 ",
                "\x1A'>>> Start of page 2.", "", "second"},
               kClosing}),
       {"first", "second"}},
      {"Ctrl-Z before the closing banner",
       concat({{"'>>> Start of page 1.", "", "text", "", "\x1A" + kBannerTop, "after"}}),
       {"text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const FilterRun run = filterCapture(crlf(concat({kPage1Head, c.capture})));
    EXPECT_EQ(run.output, crlf(c.output));
  }
}

std::string lfOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Two pages with a line broken across the break, mail around them.
const Lines kMailHead = {"From: alice@example.org", "Subject: notes", ""};
const Lines kTwoPages = concat({kPage1Head,
                                {"'>>> Start of page 1.", "", "Meeting notes", "", "Room 4_", "",
                                 "'>>> Continued on page 2 "}});
const Lines kMailBetween = {"-- ", "Alice", "", "Subject: notes (2)"};
const Lines kPage2 = concat({{"'>>> Start of page 2.", "", " at ten", "Lunch follows"}, kClosing});
const Lines kTwoPagesOutput = {"Meeting notes", "", "Room 4 at ten", "Lunch follows"};

// The output takes the line ends of the capture's first page; mail around the pages may
// end its lines either way, and no empty line after a page marker or before a
// continuation line is left over, whatever its line end.
TEST(MessageFilterTest, OutputTakesTheLineEndsOfTheFirstPage) {
  const std::string crlfPages = crlf(concat({kTwoPages})), crlfPage2 = crlf(kPage2);
  const std::string crlfMail = crlf(kMailHead), crlfBetween = crlf(kMailBetween);
  struct Case {
    const char* name;
    std::string capture;
    std::string output;
  } cases[] = {
      {"CR LF", crlfMail + crlfPages + crlfBetween + crlfPage2, crlf(kTwoPagesOutput)},
      {"LF", lfOnly(crlfMail + crlfPages + crlfBetween + crlfPage2), lfOnly(crlf(kTwoPagesOutput))},
      {"LF pages in CR LF mail", crlfMail + lfOnly(crlfPages) + crlfBetween + lfOnly(crlfPage2),
       lfOnly(crlf(kTwoPagesOutput))},
      {"CR LF pages in LF mail", lfOnly(crlfMail) + crlfPages + lfOnly(crlfBetween) + crlfPage2,
       crlf(kTwoPagesOutput)},
      // The first page decides: a later page in the other style reads the same.
      {"LF first page, CR LF second", lfOnly(crlfMail + crlfPages + crlfBetween) + crlfPage2,
       lfOnly(crlf(kTwoPagesOutput))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EXPECT_EQ(filterCapture(c.capture).output, c.output);
  }
}

// Bytes that once ended a capture early or could not be read: a Ctrl-Z in the mail
// between the pages, a line over 1 MiB there, and one over 1 MiB inside a page.
TEST(MessageFilterTest, CtrlZAndLongLinesBetweenPagesArePassedOver) {
  TempDir dir;
  const std::string huge(kMaxLineLength + 1, 'h');
  const Lines between = {"X-Mailer: \x1A", huge, "\x1A"};
  const std::string capture = crlf(kMailHead) + crlf(kTwoPages) + crlf(between) + crlf(kPage2) +
                              std::string("\x1A\r\n\0\x1A", 5);
  EXPECT_EQ(filterCapture(capture).output, crlf(kTwoPagesOutput));

  // NUL bytes are not there: a run of them where a page ends takes nothing from it.
  const std::string nuls(5, '\0');
  EXPECT_EQ(filterCapture(crlf(kTwoPages) + nuls + crlf(kMailBetween) + crlf(kPage2) + nuls +
                          crlf({"-- ", "Alice"}))
                .output,
            crlf(kTwoPagesOutput));

  // Lines 1 to 3 are the mail head, 4 to 6 the page head, 7 the marker, 8 the empty line.
  const std::string inPage =
      crlf(kMailHead) + crlf(concat({kPage1Head, {"'>>> Start of page 1.", "", huge, "after"}}));
  writeFile("DEMO.TXT", inPage);
  RunSettings settings;
  settings.inputName = "DEMO.TXT";
  settings.defaultPrefix = "DEMO";
  settings.markerPosition = static_cast<int64_t>(inPage.find("'>>> Start of page")) + 1;
  ScriptedKeys keys("\r");
  Console console(25, nullptr, &keys);
  auto fs = makePosixFileSystem();
  auto failure = failureOf([&] { filterMessage(console, *fs, settings); });
  EXPECT_EQ(failure ? failure->reportLine() : "", "Line too long (line 9) while reading DEMO.TXT");
}

// Three pages posted as mail and captured with their headers and signatures; lines are
// broken across both page breaks.
TEST(MessageFilterTest, CapturedMailWithHeadersAndSignaturesBetweenPages) {
  TempDir dir;
  const std::string q = "\"";
  const Lines capture = concat({
      {"From alice@example.org Mon Mar  4 09:12:44 2024", "Subject: notes (1/3)",
       "Content-Type: text/plain", ""},
      kPage1Head,
      {"'>>> Start of page 1.", "", "Agenda", "  1. budget", "", "The budget review starts at_", "",
       "'>>> Continued on page 2 "},
      {"", "-- ", "Alice", "'quoted sign-off", "    ", ""},
      {"From alice@example.org Mon Mar  4 09:13:02 2024", "Subject: notes (2/3)",
       "> '>>> Continued on page 2", ""},
      {"'>>> Start of page 2.", "", " nine sharp.", "PRINT " + q + "see you the" + q + "+_", "",
       "'>>> Continued on page 3 "},
      {"-- ", "Alice", ""},
      {"'>>> Start of page 3.", "", q + "re" + q, "' a comment line stays"},
      kClosing,
      {"-- ", "Alice", "'>>> Continued on page 4 ", "trailing junk"},
  });
  const FilterRun run = filterCapture(crlf(capture));
  EXPECT_EQ(run.output,
            crlf({"Agenda", "  1. budget", "", "The budget review starts at nine sharp.",
                  "PRINT " + q + "see you there" + q, "' a comment line stays"}));
}

// The output never reaches the input (under another name, or through a link) nor goes
// through a link at all: a link, dangling or not, is refused before anything is written.
TEST(MessageFilterTest, OutputNameThatReachesTheInputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::string diskName;   // the input as stored
    std::string inputName;  // as input selection gave it
    std::string linkName;   // a link of that name, when not empty
    std::string linkTarget;
    std::string answer;
    const char* failure = kFileAlreadyOpen;
  };
  const std::vector<Case> cases = {
      {"default name is the input", "DEMO.OUT", "DEMO.OUT", "", "", "\r"},
      {"differently cased name", "in.txt", "IN.TXT", "", "", "In.txt\r"},
      {"a link to the input", "in.txt", "IN.TXT", "LINK", "in.txt", "link\r", kPathFileAccessError},
      {"a link to a file elsewhere", "in.txt", "IN.TXT", "DEMO.OUT", "elsewhere/victim", "\r",
       kPathFileAccessError},
      {"a dangling link", "in.txt", "IN.TXT", "DEMO.OUT", "elsewhere/nothing", "\r",
       kPathFileAccessError},
  };
  const std::string capture = crlf(onePage({"body"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(c.diskName, capture);
    std::filesystem::create_directory("elsewhere");
    writeFile("elsewhere/victim", "my work");
    if (!c.linkName.empty()) std::filesystem::create_symlink(c.linkTarget, c.linkName);
    RunSettings settings;
    settings.inputName = c.inputName;
    settings.defaultPrefix = "DEMO";
    settings.markerPosition = 162;
    ScriptedKeys keys(c.answer);
    Console console(25, nullptr, &keys);
    auto fs = makePosixFileSystem();
    auto failure = failureOf([&] { filterMessage(console, *fs, settings); });
    EXPECT_EQ(failure ? failure->message() : "", c.failure);
    EXPECT_EQ(readFile(c.diskName), capture);
    EXPECT_EQ(testing::filesIn("elsewhere"), std::vector<std::string>{"victim"});
    EXPECT_EQ(readFile("elsewhere/victim"), "my work");
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(console.screen().rowText(row).find("Working"), std::string::npos);
    }
  }
}

// The step back over the empty line before a continuation line takes back that empty
// line only: a continuation line before anything was written, or one that lost its empty
// line on the way, takes back nothing, in either line-end style.
TEST(MessageFilterTest, AContinuationLineTakesBackOnlyAnEmptyLine) {
  struct Case {
    const char* name;
    Lines capture;
    Lines output;
  } cases[] = {
      {"nothing written yet",
       concat({{"'>>> Start of page 1.", "", "'>>> Continued on page 2 ", "'>>> Start of page 2.",
                "", "text"},
               kClosing}),
       {"text"}},
      {"no empty line before the continuation line",
       concat({{"'>>> Start of page 1.", "", "first", "'>>> Continued on page 2 ",
                "'>>> Start of page 2.", "", "second"},
               kClosing}),
       {"first", "second"}},
      {"an empty page between two",
       concat({{"'>>> Start of page 1.", "", "first", "", "'>>> Continued on page 2 ",
                "'>>> Start of page 2.", "", "'>>> Continued on page 3 ", "'>>> Start of page 3.",
                "", "third"},
               kClosing}),
       {"first", "third"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string capture = crlf(concat({kPage1Head, c.capture}));
    EXPECT_EQ(filterCapture(capture).output, crlf(c.output));
    EXPECT_EQ(filterCapture(lfOnly(capture)).output, lfOnly(crlf(c.output)));
  }
}

TEST(MessageFilterTest, JoinedLineLongerThanOneMebibyteIsLineTooLong) {
  TempDir dir;
  // Every line ends like a plain piece, so the carry grows without end. Pieces start on
  // line 6; piece 1049 would take the carry of 1048 pieces past 1 MiB.
  const Lines body(1100, std::string(1000, 'a') + "_");
  EXPECT_EQ(filterFailure(crlf(onePage(body))), "Line too long (line 1054) while reading DEMO.TXT");
}

TEST(MessageFilterTest, SpinnerTurnsAtColumn12ForEveryLineHandled) {
  TempDir dir;
  ScriptedKeys keys;
  Console console(25, nullptr, &keys);
  console.write("Working...");
  auto fs = makePosixFileSystem();
  writeFile("IN", "");
  LineReader in(*fs, "IN");
  auto out = std::make_unique<TextWriter>(*fs, "OUT", WriteMode::Replace);
  MessageFilter filter;
  const Lines texts = {"one", "tw_", "o", "three", "four"};
  const std::string spinner = "\xB3/-\\\xB3";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    joinAndWrite(filter, console, {in, *out}, texts[i]);
    EXPECT_EQ(console.screen().at(1, 12).ch, static_cast<uint8_t>(spinner[i])) << i;
  }
  EXPECT_EQ(console.screen().rowText(1).substr(0, 10), "Working...");
  out.reset();
  EXPECT_EQ(readFile("OUT"), crlf({"one", "two", "three", "four"}));
}

// The text takes its line ends from the first page marker line of the pages in page order:
// page 1's wherever it stands in the capture, else that of the lowest page there is.
TEST(MessageFilterTest, LineEndsComeFromTheLowestPageNotTheFirstInTheCapture) {
  auto page = [](int n, bool last, const std::string& end) {
    Lines lines = {"'>>> Start of page " + std::to_string(n) + ".", "", "text " + std::to_string(n),
                   ""};
    if (last) {
      lines.insert(lines.end(), {kBannerTop, kBannerBottom, ""});
    } else {
      lines.push_back("'>>> Continued on page " + std::to_string(n + 1) + " ");
    }
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  };
  TempDir dir;
  // Page 2, in LF, was saved before page 1, in CR LF.
  EXPECT_EQ(filterCapture(page(2, true, "\n") + page(1, false, "\r\n")).output,
            "text 1\r\ntext 2\r\n");
  // Without page 1, page 2 (LF) sets them, though page 3 (CR LF) comes first.
  EXPECT_EQ(filterCapture(page(3, true, "\r\n") + page(2, false, "\n")).output, "text 2\ntext 3\n");
}

}  // namespace
}  // namespace tavrin
