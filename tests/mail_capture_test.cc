// The built program reading captures that came as mail: the fixtures that Python's email
// and mailbox packages made from real pages (tests/fixtures/mail), and mailboxes in which
// a page was cut short, saved twice or quoted in a reply. Each row names the lines shown
// after the result line and the exit status; a capture that reads gives exactly what its
// pages, joined as they are, give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

std::string fixture(const std::string& name) {
  return readFile(sourceDir() + "/tests/fixtures/mail/" + name);
}

RunResult run(const std::string& name, const std::string& answers = "") {
  RunOptions options = runInDir(fs::current_path().string(), {"-y", name}, answers);
  return runTavrin(options);
}

// The non-empty transcript lines after the first one that begins with result.
Lines linesAfter(const std::string& transcript, const std::string& result) {
  Lines after;
  bool seen = false;
  for (const std::string& line : transcriptLines(transcript)) {
    if (seen && !line.empty()) after.push_back(line);
    if (!seen && line.starts_with(result)) seen = true;
  }
  if (!seen) ADD_FAILURE() << "no line beginning with " << result << " in\n" << transcript;
  return after;
}

const Lines kFieldPages = {"FIELD1.TV", "FIELD2.TV", "FIELD3.TV", "FIELD4.TV"};

// The text with its CR bytes taken out: the filtered text takes the line ends of its
// capture, LF alone in a mailbox that mail software saved.
std::string withoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// What the filter makes of the pages joined as they are.
std::string filteredPlainPages() {
  std::string joined;
  for (const std::string& page : kFieldPages) joined += fixture("pages/" + page);
  writeFile("plain.txt", joined);
  const RunResult r = run("plain.txt");
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  std::string text = readFile("PLAIN.OUT");
  fs::remove("PLAIN.OUT");
  return text;
}

// What the extractor rebuilds from the script's pages joined as they are.
std::string extractedPlainPages() {
  writeFile("plain.txt", fixture("pages/TINY1.BAS") + fixture("pages/TINY2.BAS"));
  const RunResult r = run("plain.txt");
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  std::string bytes = readFile("TINY.BIN");
  fs::remove("TINY.BIN");
  return bytes;
}

TEST(MailCapture, EveryFixtureGivesWhatItsPagesGive) {
  TempDir dir;
  const std::string text = filteredPlainPages();
  const std::string bytes = extractedPlainPages();
  struct Row {
    std::string fixture;
    Lines after;
  };
  const std::vector<Row> rows = {
      {"field-as-sent.mbox", {"Read as mail: 4 messages; 1 quoted-printable."}},
      {"field-quoted-printable.mbox", {"Read as mail: 4 messages; 4 quoted-printable."}},
      {"field-base64.mbox", {"Read as mail: 4 messages; 4 base64."}},
      {"field-flowed.mbox", {"Read as mail: 4 messages; 4 flowed."}},
      {"field-flowed-delsp.mbox", {"Read as mail: 4 messages; 4 flowed."}},
      {"field-maildir-joined.txt", {"Read as mail: 4 messages; 1 quoted-printable."}},
      {"field-attached.eml", {"Read as mail: 1 message; 4 base64."}},
      {"tiny-as-sent.mbox", {}},
      {"tiny-quoted-printable.mbox", {"Read as mail: 2 messages; 2 quoted-printable."}},
      {"tiny-base64.mbox", {"Read as mail: 2 messages; 2 base64."}},
      {"tiny-flowed.mbox", {"Read as mail: 2 messages; 2 flowed."}},
      {"tiny-flowed-delsp.mbox", {"Read as mail: 2 messages; 2 flowed."}},
      {"tiny-maildir-joined.txt", {}},
      {"tiny-attached.eml", {"Read as mail: 1 message; 2 base64."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fixture);
    writeFile("mail.txt", fixture(row.fixture));
    const RunResult r = run("mail.txt");
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    if (row.fixture.starts_with("field")) {
      EXPECT_EQ(linesAfter(r.output, "Complete!"), row.after) << r.output;
      EXPECT_TRUE(withoutCr(readFile("MAIL.OUT")) == withoutCr(text));
      fs::remove("MAIL.OUT");
    } else {
      EXPECT_EQ(linesAfter(r.output, "TINY.BIN successfully extracted."), row.after) << r.output;
      EXPECT_EQ(readFile("TINY.BIN"), bytes);
      fs::remove("TINY.BIN");
    }
  }
}

// The page's lines up to (not including) the first that begins with cut.
std::string cutBefore(const std::string& page, const std::string& cut) {
  return page.substr(0, page.find("\r\n" + cut) + 2);
}

// One message of an mbox, its body lines that begin with "From " quoted as delivery does.
std::string mboxMessage(const std::string& subject, const std::string& body) {
  std::string quoted;
  std::size_t start = 0;
  while (start < body.size()) {
    const std::size_t end = body.find('\n', start);
    const std::string line = body.substr(start, end == std::string::npos ? end : end - start + 1);
    const std::size_t marks = line.find_first_not_of('>');
    quoted += (line.compare(marks, 5, "From ") == 0 ? ">" : "") + line;
    start = end == std::string::npos ? body.size() : end + 1;
  }
  return "From pat@example.org Thu Dec 24 09:00:00 2026\r\nFrom: Pat <pat@example.org>\r\n"
         "Subject: " +
         subject + "\r\n\r\n" + quoted + "\r\n";
}

TEST(MailCapture, PagesCutShortSavedTwiceOrQuotedAreToldAndNeverRunIntoTheNextMail) {
  TempDir dir;
  const std::string text = filteredPlainPages();
  std::vector<std::string> page;
  for (const std::string& name : kFieldPages) page.push_back(fixture("pages/" + name));
  const std::string page2Cut = cutBefore(page[1], "Room 9 ");
  std::string reply = "You wrote:\r\n";
  for (std::size_t at = 0; at < page[1].size();) {
    const std::size_t end = page[1].find("\r\n", at) + 2;
    reply += "> " + page[1].substr(at, end - at);
    at = end;
  }
  // The page of another posting: the same page-break lines, another text.
  auto other = [](std::string p) {
    for (std::size_t at = p.find("Room"); at != std::string::npos; at = p.find("Room", at)) {
      p.replace(at, 4, "Desk");
    }
    return p;
  };
  struct Row {
    std::string name;
    std::vector<std::string> bodies;
    Lines after;
    int status;
    bool whole;  // the text is that of the whole pages
  };
  const std::vector<Row> rows = {
      {"a page cut short before the next mail",
       {page[0], page2Cut, page[2], page[3]},
       {"Read as mail: 4 messages.", "Cut short: page 2."},
       1,
       false},
      {"a cut first copy and a whole second copy",
       {page[0], page2Cut, page[2], page[3], page[1]},
       {"Read as mail: 5 messages.", "Given twice: page 2; the first whole copy was used."},
       0,
       true},
      // The whole copy of the last page is known whole only where its mail ends.
      {"the last page cut short and a whole second copy",
       {page[0], page[1], page[2], cutBefore(page[3], "Room 38 "), page[3]},
       {"Read as mail: 5 messages.", "Given twice: page 4; the first whole copy was used."},
       0,
       true},
      {"a posting saved twice",
       {page[0], page[1], page[2], page[3], page[0], page[1], page[2], page[3]},
       {"Read as mail: 8 messages.", "Given twice: pages 1 to 4; the first copies were used."},
       0,
       true},
      {"pages of another posting after a whole one",
       {page[0], page[1], page[2], page[3], other(page[1]), other(page[2])},
       {"Read as mail: 6 messages.", "Without page 1: pages 2 to 3, after a whole posting."},
       1,
       true},
      {"a reply quoting a lost page",
       {page[0], reply, page[2], page[3]},
       {"Read as mail: 4 messages.", "Missing: page 2."},
       1,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string mbox;
    int n = 0;
    for (const std::string& body : row.bodies)
      mbox += mboxMessage("field (" + std::to_string(++n) + ")", body);
    writeFile("mail.txt", mbox);
    const RunResult r = run("mail.txt");
    EXPECT_EQ(r.exitStatus, row.status) << r.output;
    EXPECT_EQ(linesAfter(r.output, "Complete!"), row.after) << r.output;
    const std::string out = readFile("MAIL.OUT");
    if (row.whole) {
      EXPECT_TRUE(out == text);
    }
    // Nothing of the mail around the pages comes into the text.
    EXPECT_EQ(out.find("Subject:"), std::string::npos) << out;
    EXPECT_EQ(out.find("You wrote"), std::string::npos) << out;
    fs::remove("MAIL.OUT");
  }
}

TEST(MailCapture, ACaptureHiddenByItsEncodingIsFoundAndProposedByItsMessage) {
  TempDir dir;
  const std::string bytes = extractedPlainPages();
  std::string other;
  for (int i = 0; other.size() < 3000; ++i) other += "Line " + std::to_string(i) + " of a note\r\n";
  writeFile("mail.txt",
            mboxMessage("one", other) + mboxMessage("two", other) + fixture("tiny-base64.mbox"));
  const RunResult r = run("mail.txt");
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_TRUE(transcriptHoldsLine(
      r.output, "This mailbox holds a binary script in message 3. Extract it (Y/N) [Y]? Y"))
      << r.output;
  EXPECT_EQ(linesAfter(r.output, "TINY.BIN successfully extracted."),
            Lines{"Read as mail: 4 messages; 2 base64."});
  EXPECT_EQ(readFile("TINY.BIN"), bytes);
}

TEST(MailCapture, ALineTooLongInADecodedPartNamesTheInputLineWhereThePartBegins) {
  TempDir dir;
  // Page 2 holds a line of 1.2 MB, sent quoted-printable in lines of 76 characters joined
  // by soft breaks; its body begins on input line 6 of its message, 24 of the mailbox.
  const std::string page1 = fixture("pages/FIELD1.TV");
  std::string body = "'>>> Start of page 2.\r\n\r\n";
  for (int i = 0; i < 16000; ++i) body += std::string(75, 'x') + "=\r\n";
  body += "\r\n'>>> Continued on page 3=20\r\n";
  const std::string mbox =
      mboxMessage("field (1)", page1) +
      "From pat@example.org Thu Dec 24 09:00:00 2026\r\nFrom: Pat <pat@example.org>\r\n"
      "Subject: field (2)\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
      body + "\r\n";
  const std::size_t page1Lines = std::count(page1.begin(), page1.end(), '\n');
  const std::string line = std::to_string(4 + page1Lines + 1 + 5 + 1);
  writeFile("mail.txt", mbox);
  const RunResult r = run("mail.txt");
  EXPECT_EQ(r.exitStatus, 1) << r.output;
  EXPECT_TRUE(
      transcriptHoldsLine(r.output, "Line too long (line " + line + ") while reading MAIL.TXT"))
      << r.output;
}

}  // namespace
}  // namespace tavrin::testing
