// The built program given several inputs: files, a directory and a Maildir read as one
// capture, a page never running past the end of its input, pages given twice named by
// their inputs, and the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// A text of 120 lines and its 20-line pages, as a wrap writes them, one a file.
struct Pages {
  std::string text;
  std::vector<std::string> pages;
};

Pages wrapIn(const std::string& dir) {
  Pages p;
  for (int i = 1; i <= 120; ++i) p.text += "Line " + std::to_string(i) + " of the notes.\r\n";
  writeFile(dir + "/long.txt", p.text);
  EXPECT_EQ(runTavrin(runInDir(dir, {"-y", "-w", "-l", "20", "-p", "pg", "long.txt"})).exitStatus,
            0);
  for (int page = 1; fileExists(dir + "/PG" + std::to_string(page) + ".TV"); ++page) {
    p.pages.push_back(readFile(dir + "/PG" + std::to_string(page) + ".TV"));
  }
  EXPECT_GE(p.pages.size(), 6u);
  return p;
}

// The text the filter makes of these pages in one file.
std::string filteredAsOneFile(const std::string& dir, const std::string& capture) {
  writeFile(dir + "/joined.txt", capture);
  runTavrin(runInDir(dir, {"-y", "-o", "joined.out", "joined.txt"}));
  return readFile(dir + "/JOINED.OUT");
}

TEST(SeveralInputs, AMaildirWithPagesOutOfOrderAndOnePageTwice) {
  TempDir dir;
  const Pages p = wrapIn(dir.path());
  std::string all;
  for (const std::string& page : p.pages) all += page;
  const std::string expected = filteredAsOneFile(dir.path(), all);
  for (const char* sub : {"box", "box/cur", "box/new", "box/tmp"}) ASSERT_EQ(::mkdir(sub, 0700), 0);
  // Delivered out of order (new/ and cur/ together, taken by name), page 2 twice.
  const std::vector<std::pair<std::string, int>> files = {{"box/new/1700000009.x:2,", 1},
                                                          {"box/cur/1700000002.x:2,S", 3},
                                                          {"box/cur/1700000010.x:2,S", 2},
                                                          {"box/new/1700000011.x:2,", 2}};
  for (const auto& [name, page] : files) writeFile(name, p.pages[page - 1]);
  for (std::size_t page = 4; page <= p.pages.size(); ++page) {
    writeFile("box/cur/18000000" + std::to_string(page) + ".x:2,S", p.pages[page - 1]);
  }
  writeFile("box/cur/.notes", "a dot file is no input");
  RunResult r = runTavrin(runInDir(dir.path(), {"-y", "box"}));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_TRUE(fileExists("BOX.OUT")) << r.output;  // named after the directory
  EXPECT_TRUE(readFile("BOX.OUT") == expected);
  EXPECT_TRUE(transcriptHoldsLine(r.output, "Out of order: read in page order.")) << r.output;
  // Too long for one row with both names: the lead again, the tail on the last line only.
  EXPECT_TRUE(transcriptHoldsLine(r.output, "Given twice: page 2, in 1700000010.x:2,S,"))
      << r.output;
  EXPECT_TRUE(transcriptHoldsLine(
      r.output, "Given twice: page 2, in 1700000011.x:2,; the first copy was used."))
      << r.output;
}

TEST(SeveralInputs, FilesAndADirectoryAreOneCaptureAndAPageEndsWithItsInput) {
  TempDir dir;
  const Pages p = wrapIn(dir.path());
  ASSERT_EQ(::mkdir("later", 0700), 0);
  writeFile("msg1.eml", p.pages[0]);
  writeFile("msg2.eml", p.pages[1]);
  // Page 3 is cut short in its file (a last line without its line end): the lines of the
  // next input are no part of it.
  const std::string cut = p.pages[2].substr(0, p.pages[2].size() / 2);
  writeFile("msg3.eml", cut.substr(0, cut.rfind("\r\n")) + "\r\nThe rest of this ma");
  writeFile("later/msg10.eml", "Some mail in between.\r\n" + p.pages[3]);
  std::string all;
  for (std::size_t i = 4; i < p.pages.size(); ++i) all += p.pages[i];
  writeFile("later/msg11.eml", all);
  RunResult r = runTavrin(
      runInDir(dir.path(), {"-y", "-o", "notes.out", "msg1.eml", "msg3.eml", "msg2.eml", "later"}));
  ASSERT_FALSE(r.timedOut);
  EXPECT_TRUE(transcriptHoldsLine(r.output, "Complete!")) << r.output;
  const std::string out = readFile("NOTES.OUT");
  EXPECT_NE(out.find("Line 1 of the notes."), std::string::npos);
  EXPECT_NE(out.find("Line 120 of the notes."), std::string::npos);
  // "Some mail in between." follows page 3's end of input, outside every page.
  EXPECT_EQ(out.find("Some mail in between."), std::string::npos) << out;
  // msg3.eml's last line got its own line end: it is no part of the next input.
  EXPECT_NE(out.find("The rest of this ma\r\n"), std::string::npos) << out;
}

TEST(SeveralInputs, RefusalsOfSeveralInputs) {
  TempDir dir;
  const Pages p = wrapIn(dir.path());
  writeFile("a.txt", "a text\r\n");
  writeFile("b.txt", "another text\r\n");
  RunResult r = runTavrin(runInDir(dir.path(), {"-y", "a.txt", "b.txt"}));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(transcriptHoldsLine(
      r.output, "Several inputs hold no capture; name one file to encode or wrap."))
      << r.output;
  EXPECT_EQ(filesIn(dir.path()).size(), p.pages.size() + 3);  // nothing written
  // An output that is one of the inputs is refused before anything is written.
  r = runTavrin(runInDir(dir.path(), {"-y", "-o", "pg2.tv", "PG1.TV", "PG2.TV"}));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.output.find("File already open"), std::string::npos) << r.output;
  EXPECT_EQ(readFile("PG2.TV"), p.pages[1]);
  // A name made of the words, when a file has it, is that file, as before.
  writeFile("a.txt b.txt", p.pages[0]);
  r = runTavrin(runInDir(dir.path(), {"-y", "-o", "one.out", "a.txt", "b.txt"}));
  EXPECT_TRUE(fileExists("ONE.OUT")) << r.output;
}

TEST(SeveralInputs, TheFormatFoundFirstIsTheRunsAndInputsOfTheOtherAreLeftOut) {
  TempDir dir;
  const Pages p = wrapIn(dir.path());
  const std::string script = readFile(sourceDir() + "/examples/capture-script.txt");
  writeFile("m1.eml", p.pages[0]);
  writeFile("m2.eml", p.pages[1]);
  writeFile("s.eml", script);
  RunResult r =
      runTavrin(runInDir(dir.path(), {"-y", "-o", "text.out", "m1.eml", "s.eml", "m2.eml"}));
  EXPECT_TRUE(fileExists("TEXT.OUT")) << r.output;
  std::vector<std::string> lines = transcriptLines(r.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Left out: s.eml, a binary script.") << r.output;
  // The default output name comes from the first input that holds a page.
  writeFile("a0.txt", "No page in here.\r\n");
  r = runTavrin(runInDir(dir.path(), {"-y", "a0.txt", "m1.eml", "m2.eml"}));
  EXPECT_TRUE(fileExists("M1.OUT")) << r.output;
  // The script first: it is extracted, and the message pages are left out.
  std::rename("s.eml", "0s.eml");
  r = runTavrin(runInDir(dir.path(), {"-y", "0s.eml", "m1.eml", "m2.eml"}));
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_TRUE(transcriptHoldsLine(r.output, "Left out: m1.eml, a split message.")) << r.output;
  EXPECT_TRUE(transcriptHoldsLine(r.output, "Left out: m2.eml, a split message.")) << r.output;
  EXPECT_NE(r.output.find(" successfully extracted."), std::string::npos) << r.output;
}

// Mail saved one message a file: each input is read as mail of its own, its bodies
// decoded, with the fixtures that Python's email package made from real pages.
std::string mailFixture(const std::string& name) {
  return sourceDir() + "/tests/fixtures/mail/" + name;
}

// The non-empty transcript lines after the first one that begins with result.
std::vector<std::string> linesAfter(const std::string& transcript, const std::string& result) {
  std::vector<std::string> after;
  bool seen = false;
  for (const std::string& line : transcriptLines(transcript)) {
    if (seen && !line.empty()) after.push_back(line);
    if (!seen && line.starts_with(result)) seen = true;
  }
  return after;
}

std::string withoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// What the pages that were sent give, joined as they are in one file.
std::string filteredSentPages(const std::string& dir) {
  std::string all;
  for (int page = 1; page <= 4; ++page) {
    all += readFile(mailFixture("pages/FIELD" + std::to_string(page) + ".TV"));
  }
  return filteredAsOneFile(dir, all);
}

TEST(SeveralInputs, AMaildirOfQuotedPrintableAndBase64MessagesIsDecoded) {
  TempDir dir;
  const std::string expected = withoutCr(filteredSentPages(dir.path()));
  std::filesystem::copy(mailFixture("field-maildir"), "box",
                        std::filesystem::copy_options::recursive);
  // Pages 3, 1, 2, 2, 4 by name, new/ and cur/ together; each message encoded.
  RunResult r = runTavrin(runInDir(dir.path(), {"-y", "box"}));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_TRUE(withoutCr(readFile("BOX.OUT")) == expected) << readFile("BOX.OUT");
  const std::vector<std::string> report = {
      "Read as mail: 5 messages; 3 quoted-printable, 2 base64.",
      "Given twice: page 2, in 1700000103.host:2,S,",
      "Given twice: page 2, in 1700000104.host:2,; the first copy was used.",
      "Out of order: read in page order."};
  EXPECT_EQ(linesAfter(r.output, "Complete!"), report) << r.output;
  // The machine-readable result counts the mail of every input too.
  std::filesystem::remove("BOX.OUT");
  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "box"}));
  EXPECT_EQ(nlohmann::json::parse(r.output)["mail"],
            nlohmann::json::parse(R"({"messages":5,"quoted_printable":3,"base64":2,"flowed":0,
                                      "unquoted":0,"not_decoded":0})"))
      << r.output;

  // A script's pages the same way: page 2 first, page 1 twice.
  writeFile("plain.txt",
            readFile(mailFixture("pages/TINY1.BAS")) + readFile(mailFixture("pages/TINY2.BAS")));
  runTavrin(runInDir(dir.path(), {"-y", "plain.txt"}));
  const std::string bytes = readFile("TINY.BIN");
  std::filesystem::remove("TINY.BIN");
  std::filesystem::copy(mailFixture("tiny-maildir"), "tiny",
                        std::filesystem::copy_options::recursive);
  r = runTavrin(runInDir(dir.path(), {"-y", "tiny"}));
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_EQ(readFile("TINY.BIN"), bytes);
  EXPECT_EQ(linesAfter(r.output, "TINY.BIN successfully extracted."),
            (std::vector<std::string>{"Read as mail: 3 messages; 1 quoted-printable, 2 base64.",
                                      "Out of order: read in page order."}))
      << r.output;
}

TEST(SeveralInputs, EmlFilesAreEachReadAsMailAndNamedByTheInputTheirPartsLieIn) {
  TempDir dir;
  const std::string expected = withoutCr(filteredSentPages(dir.path()));
  // A plain page file first, then one message with every page attached (several parts in
  // one input), page 2 again in a message of its own (base64), and a message with a
  // script's pages attached.
  writeFile("a0.txt", readFile(mailFixture("pages/FIELD3.TV")));
  std::filesystem::copy_file(mailFixture("field-attached.eml"), "a1.eml");
  std::filesystem::copy_file(mailFixture("field-maildir/new/1700000104.host:2,"), "a3.eml");
  std::filesystem::copy_file(mailFixture("tiny-attached.eml"), "t.eml");
  RunResult r = runTavrin(runInDir(dir.path(), {"-y", "a3.eml", "t.eml", "a0.txt", "a1.eml"}));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  // Taken by name: a0.txt, a1.eml's parts, a3.eml, t.eml.
  EXPECT_TRUE(withoutCr(readFile("A0.OUT")) == expected) << r.output;
  const std::vector<std::string> report = {
      "Read as mail: 3 messages; 7 base64.", "Given twice: page 2, in a1.eml and a3.eml",
      "Given twice: page 3, in a0.txt and a1.eml; the first copies were used.",
      "Out of order: read in page order.", "Left out: t.eml, a binary script."};
  EXPECT_EQ(linesAfter(r.output, "Complete!"), report) << r.output;
}

// The transcript's lines run together, so that a question broken at the screen's edge reads
// whole.
std::string runTogether(const std::string& transcript) {
  std::string all;
  for (const std::string& line : transcriptLines(transcript)) all += line;
  return all;
}

TEST(SeveralInputs, TheQuestionOfAFindBeyondTheFirstBytesNamesItsInput) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>((i * 7919 + i / 13) % 256);
  writeFile("data.bin", data);
  ASSERT_EQ(runTavrin(runInDir(dir.path(),
                               {"-s", "-R", "-p", "d", "-l", "20", "-r", "0", "-y", "data.bin"}))
                .exitStatus,
            0);
  std::filesystem::remove("data.bin");
  const auto page = [](const std::string& n) { return readFile("D" + n + ".BAS"); };
  writeFile("a.txt", "No page here.\r\n");
  writeFile("d.bas", page("R"));
  struct Row {
    std::vector<std::string> files;  // c.bas, then b.eml when given
    std::string question;
    int status;
  };
  const std::vector<Row> rows = {
      // Page 1 missing, the recovery page there: the rest of the script is a find, and the
      // byte is counted in its input.
      {{"Junk line\r\n" + page("2") + page("3") + page("4")},
       "The file c.bas holds a binary script from byte 12. Extract it (Y/N) [Y]? Y",
       0},
      // In mail, the message of its input.
      {{page("4"), "From: Pat <pat@example.org>\nSubject: pages\n\n" + page("2") + page("3")},
       "The mailbox b.eml holds a binary script in message 1. Extract it (Y/N) [Y]? Y",
       0},
      // Without the recovery page, a script without its page 1.
      {{page("4")},
       "The file c.bas holds part of a binary script without its page 1. Show what is "
       "missing (Y/N) [Y]? Y",
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.question);
    writeFile("c.bas", row.files[0]);
    std::vector<std::string> args = {"-y", "a.txt"};
    if (row.files.size() > 1) {
      writeFile("b.eml", row.files[1]);
      args.push_back("b.eml");
    }
    args.push_back("c.bas");
    if (row.status == 0) args.push_back("d.bas");
    const RunResult r = runTavrin(runInDir(dir.path(), args));
    EXPECT_EQ(r.exitStatus, row.status) << r.output;
    EXPECT_NE(runTogether(r.output).find(row.question), std::string::npos) << r.output;
    if (row.status == 0) {
      EXPECT_EQ(readFile("DATA.BIN"), data);
      std::filesystem::remove("DATA.BIN");
    }
    std::filesystem::remove("b.eml");
  }
}

}  // namespace
}  // namespace tavrin::testing
