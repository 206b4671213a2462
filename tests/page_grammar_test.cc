// The built program on captures whose lines only look like page lines, or whose page
// lines carry something in front: each reader tells a page line as the writers write it,
// so a look-alike in a note or in mail between pages changes nothing, a quoted copy is no
// page, and pages saved from DOS with their end mark still join.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kBannerTop = "'______O_/__________________| SNIP |__________________\\_O______";
const std::string kBannerBottom = "'      O \\                  | HERE |                  / O";

// The non-empty transcript lines from the first one that begins with first on.
Lines linesFrom(const std::string& transcript, const std::string& first) {
  Lines from;
  for (const std::string& line : transcriptLines(transcript)) {
    if (from.empty() && !line.starts_with(first)) continue;
    if (!line.empty()) from.push_back(line);
  }
  return from;
}

// The pages of a split message of one short line, as the wrapper writes them.
std::string onePageMessage(const std::string& line) {
  return crlf({kBannerTop, kBannerBottom, "'This file created by Tavrin! v6.1.",
               "'>>> Start of page 1.", "", line, "", kBannerTop, kBannerBottom, ""});
}

// After a message's closing banner, a line of mail that begins like a page marker but
// names no page number does not bring the mail after it into the text.
TEST(PageGrammar, AMarkerWithoutANumberAfterTheEndStartsNoPage) {
  TempDir dir;
  writeFile("CAPTURE.TXT", onePageMessage("The only line") +
                               crlf({"From reader@example.org", "'>>> Start of page two.",
                                     "Mail that is no part of the text"}));
  RunResult r = runTavrin(runInDir(dir.path(), {"-y", "capture.txt"}));
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_EQ(linesFrom(r.output, "Complete!"), Lines{"Complete!"}) << r.output;
  EXPECT_EQ(readFile("CAPTUR.OUT"), crlf({"The only line"}));
}

// A note whose start-line look-alike is followed by a line beginning with "G" is a note:
// no question, and it is wrapped as any text. Only a data line as the encoder writes it
// after a start line makes the rest of a script without page 1, and that is a question:
// Y (the default, and --yes) shows what is missing with status 1, N wraps the file, and
// -w or -s never search.
TEST(PageGrammar, TheRestOfAScriptWithoutPage1IsAQuestion) {
  const std::string question =
      "This file holds part of a binary script without its page 1. Show what is missing";
  const std::string note =
      crlf({"Notes for the meeting", "'>> Start: pg. 2", "Goes at the top of the agenda."});
  const std::string rest = crlf(
      {"Notes for the meeting", "'>> Start: pg. 2", "G\"" + std::string(63, 'b'), "G\"(a$Zd\"  "});
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> args;
    std::string answers;
    Lines shown;  // the lines from the question on; empty: never asked
    int status;
    bool wrapped;  // NOTE1.TV is written
  };
  const Lines missing = {question, " (Y/N) [Y]? Y", "Error reading script.", "Missing: page 1."};
  const std::vector<Case> cases = {
      {"a note", note, {"-y", "note.txt"}, "", {}, 0, true},
      {"Y", rest, {"note.txt"}, "Y\n", missing, 1, false},
      {"empty answer", rest, {"note.txt"}, "\n", missing, 1, false},
      {"--yes", rest, {"--yes", "note.txt"}, "", missing, 1, false},
      {"N", rest, {"note.txt"}, "N\n\n\n\n\n\n", {question, " (Y/N) [Y]? N"}, 0, true},
      {"-w", rest, {"-w", "-y", "note.txt"}, "", {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile("NOTE.TXT", c.text);
    RunResult r = runTavrin(runInDir(dir.path(), c.args, c.answers));
    EXPECT_EQ(r.exitStatus, c.status) << r.output;
    Lines shown = linesFrom(r.output, question);
    if (shown.size() > c.shown.size()) shown.resize(c.shown.size());
    EXPECT_EQ(shown, c.shown) << r.output;
    EXPECT_EQ(fileExists("NOTE1.TV"), c.wrapped) << r.output;
  }
}

// Page files saved on DOS end in a Ctrl-Z; joined with cat, it stands before the next
// page's first line, which still begins a page.
TEST(PageGrammar, PagesThatEachEndInCtrlZJoinedWithCat) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(i) + " of the notes\r\n";
  writeFile("NOTES.TXT", text);
  std::string binary = "\x01";
  for (int i = 0; binary.size() < 1500; ++i) binary += static_cast<char>(i * 37 % 251);
  writeFile("DATA.BIN", binary);
  ASSERT_EQ(
      runTavrin(runInDir(dir.path(), {"-w", "-y", "-l", "10", "-r", "0", "notes.txt"})).exitStatus,
      0);
  ASSERT_EQ(
      runTavrin(runInDir(dir.path(), {"-s", "-y", "-l", "10", "-r", "0", "data.bin"})).exitStatus,
      0);
  std::string message;
  int n = 1;
  for (; fileExists("NOTES" + std::to_string(n) + ".TV"); ++n) {
    message += readFile("NOTES" + std::to_string(n) + ".TV") + "\x1A";
  }
  ASSERT_GE(n, 4);
  std::string script;
  for (n = 1; fileExists("DATA" + std::to_string(n) + ".BAS"); ++n) {
    script += readFile("DATA" + std::to_string(n) + ".BAS") + "\x1A";
  }
  ASSERT_GE(n, 4);
  writeFile("MSG.TXT", message);
  writeFile("SCRIPT.TXT", script);
  std::filesystem::remove("DATA.BIN");

  RunResult filtered = runTavrin(runInDir(dir.path(), {"-y", "msg.txt"}));
  EXPECT_EQ(filtered.exitStatus, 0) << filtered.output;
  EXPECT_EQ(linesFrom(filtered.output, "Complete!"), Lines{"Complete!"}) << filtered.output;
  // The text comes back.
  EXPECT_EQ(readFile("MSG.OUT"), text);

  RunResult extracted = runTavrin(runInDir(dir.path(), {"-y", "script.txt"}));
  EXPECT_EQ(extracted.exitStatus, 0) << extracted.output;
  EXPECT_EQ(linesFrom(extracted.output, "DATA.BIN"), Lines{"DATA.BIN successfully extracted."})
      << extracted.output;
  EXPECT_EQ(readFile("DATA.BIN"), binary);
}

// A reply that quotes a page is no capture: when every marker in the first 4096 bytes is
// quoted, the file is one without a marker there; the search of the whole file finds a
// page that begins a line further on, and a file with none is a text like any other.
TEST(PageGrammar, QuotedMarkersInTheFirstBytesAreNoMarkers) {
  std::string reply = crlf({"From reader@example.org", "Subject: Re: notes", "",
                            "You wrote:", "> " + kBannerTop, "> '>>> Start of page 1.", ">",
                            "| '>>> Start of page 2.", ">> The only line", "", "Thanks!", ""});
  std::string filler;
  while (filler.size() < 5000) filler += "More mail that has nothing to do with the notes.\r\n";
  const std::string page = onePageMessage("The only line");
  struct Case {
    std::string name;
    std::string capture;
    Lines shown;  // from the first line that begins with "This file holds"
    std::string made;
  };
  const std::vector<Case> cases = {
      {"a reply alone", reply, {}, "BOX1.TV"},
      {"a reply, then the page deep in the file",
       reply + filler + page,
       {"This file holds a split message from byte " +
            std::to_string(reply.size() + filler.size() + 124 + 37 + 1) +
            ". Filter it (Y/N) [Y]? Y",
        "Output filename [BOX.OUT]? BOX.OUT", "Complete!"},
       "BOX.OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile("BOX", c.capture);
    RunResult r = runTavrin(runInDir(dir.path(), {"-y", "box"}));
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(linesFrom(r.output, "This file holds"), c.shown) << r.output;
    EXPECT_TRUE(fileExists(c.made)) << r.output;
    if (c.made == "BOX.OUT") {
      EXPECT_EQ(readFile("BOX.OUT"), crlf({"The only line"}));
    }
  }
}

}  // namespace
}  // namespace tavrin::testing
