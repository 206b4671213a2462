// The recovery page through the built program: -R adds one page file after the pages, made
// of comment lines that mail carries as they are, and leaves every page as it was without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "format/recovery_page.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// The lines of a file, each without its CR LF; a line that ends otherwise fails the test.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << at;
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Random bytes from a fixed seed: 24000 of them make 7 pages with the defaults.
std::string binaryOf(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// A text of lines of 0 to 120 characters with now and then a long one, from a fixed seed.
std::string textOf(int lines, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const std::size_t length = random() % 20 == 0 ? 300 : random() % 121;
    std::string line;
    while (line.size() < length)
      line += (random() % 6 == 0) ? ' ' : static_cast<char>('a' + random() % 26);
    text += line + "\r\n";
  }
  return text;
}

struct Written {
  std::string output;
  int status = -1;
  std::vector<std::string> files;
};

Written writeIn(const TempDir& dir, std::vector<std::string> args) {
  const RunResult r = runTavrin(runInDir(dir.path(), std::move(args)));
  return {r.output, r.exitStatus, filesIn(dir.path())};
}

// The page content as the recovery page counts it, found in a page file independently of the
// program: a script page is its whole file; a message page runs from its page marker line
// through its continuation line or the first line of its closing banner.
std::string contentOf(const std::string& page, bool message) {
  std::string content;
  bool in = !message;
  for (const std::string& line : crlfLines(page)) {
    if (message && line.starts_with("'>>> Start of page")) in = true;
    if (!in) continue;
    appendContentLine(content, line);
    if (message && (line.starts_with("'>>> Continued on page") || line.starts_with("'______O_/"))) {
      break;
    }
  }
  return content;
}

// Checks the recovery page against the pages beside it and its lines against the rules of
// mail and BASIC: every line a comment line, no blank at a line end, at most 70 bytes after
// the first line.
void checkRecoveryPage(const std::string& dir, const std::string& prefix, const std::string& ext,
                       int pages, PostingFormat format, const std::string& name) {
  const std::string text = readFile(dir + "/" + prefix + "R" + ext);
  const std::vector<std::string> lines = crlfLines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("'>> Recovery")) << lines.front();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("'")) << i;
    EXPECT_FALSE(lines[i].ends_with(" ")) << i;
    if (i > 0) {
      EXPECT_LE(lines[i].size(), 70u) << i;
    }
  }
  std::string content;
  for (const std::string& line : lines) appendContentLine(content, line);
  const std::optional<RecoveryPage> page = parseRecoveryPage(content);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->format, format);
  EXPECT_EQ(page->name, name);
  ASSERT_EQ(page->pages.size(), static_cast<std::size_t>(pages));
  std::string parity;
  std::size_t longest = 0;
  for (int n = 1; n <= pages; ++n) {
    const std::string pageContent = contentOf(
        readFile(dir + "/" + prefix + std::to_string(n) + ext), format == PostingFormat::Message);
    EXPECT_EQ(page->pages[static_cast<std::size_t>(n - 1)], digestOf(pageContent)) << "page " << n;
    xorInto(parity, pageContent);
    longest = std::max(longest, pageContent.size());
  }
  EXPECT_EQ(page->parity, parity);
  // The size the README gives: the first line, a line of each page, the XOR block of
  // (8L + 5) / 6 symbols in lines of 68 with an apostrophe each, and the CRC line, CR LF each.
  std::size_t size = lines.front().size() + 2 + 15;
  for (int n = 1; n <= pages; ++n) size += lines[static_cast<std::size_t>(n)].size() + 2;
  const std::size_t symbols = (8 * longest + 5) / 6;
  size += symbols + 3 * ((symbols + 67) / 68);
  EXPECT_EQ(text.size(), size);
}

TEST(RecoveryPageWriting, ScriptPagesStayTheSameAndTheRecoveryPageFollowsThem) {
  TempDir plain;
  writeFile("DATA.BIN", binaryOf(24000, 1));
  const Written without = writeIn(plain, {"-s", "-y", "-p", "hello", "DATA.BIN"});
  TempDir recovered;
  writeFile("DATA.BIN", binaryOf(24000, 1));
  const Written with = writeIn(recovered, {"-s", "-y", "-R", "-p", "hello", "DATA.BIN"});
  ASSERT_EQ(without.status, 0) << without.output;
  ASSERT_EQ(with.status, 0) << with.output;

  std::vector<std::string> expected = without.files;
  expected.push_back("HELLOR.BAS");
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(with.files, expected);
  for (int n = 1; n <= 7; ++n) {
    const std::string page = "/HELLO" + std::to_string(n) + ".BAS";
    EXPECT_EQ(readFile(recovered.path() + page), readFile(plain.path() + page)) << page;
  }
  // Shown in the progress and counted in the summary, its lines with the others.
  EXPECT_TRUE(transcriptHoldsLine(with.output, "Now writing: HELLOR.BAS"));
  const std::size_t recoveryLines = crlfLines(readFile(recovered.path() + "/HELLOR.BAS")).size();
  EXPECT_TRUE(transcriptHoldsLine(without.output, " 519 lines in 7 file(s) written."));
  EXPECT_TRUE(transcriptHoldsLine(
      with.output, " " + std::to_string(519 + recoveryLines) + " lines in 8 file(s) written."))
      << with.output;
  checkRecoveryPage(recovered.path(), "HELLO", ".BAS", 7, PostingFormat::Script, "DATA.BIN");
}

TEST(RecoveryPageWriting, MessagePagesStayTheSameAndTheRecoveryPageFollowsThem) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> options;
    int pages;
  };
  const std::vector<Case> cases = {
      {"seven pages", textOf(340, 2), {}, 7},
      // Pages of 3 and 5 body lines; the input ends after an empty line at the top of page
      // 3, which holds it with its closing ending.
      {"an empty last line on a page of its own",
       "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\n\r\n",
       {"-l", "9", "-r", "2"},
       3},
      {"one page", "one line\r\n", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-w", "-y", "-p", "notes"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("NOTES.TXT");
    TempDir plain;
    writeFile("NOTES.TXT", c.text);
    const Written without = writeIn(plain, args);
    TempDir recovered;
    writeFile("NOTES.TXT", c.text);
    args.insert(args.begin(), "--recovery");
    const Written with = writeIn(recovered, args);
    ASSERT_EQ(with.status, 0) << with.output;
    std::vector<std::string> expected = without.files;
    expected.push_back("NOTESR.TV");
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(with.files, expected);
    ASSERT_EQ(without.files.size(), static_cast<std::size_t>(c.pages + 1));
    for (int n = 1; n <= c.pages; ++n) {
      const std::string page = "/NOTES" + std::to_string(n) + ".TV";
      EXPECT_EQ(readFile(recovered.path() + page), readFile(plain.path() + page)) << page;
    }
    EXPECT_TRUE(transcriptHoldsLine(with.output, "Now writing: NOTESR.TV"));
    checkRecoveryPage(recovered.path(), "NOTES", ".TV", c.pages, PostingFormat::Message,
                      "NOTES.TXT");
  }
}

// Reading: a capture of a 7-page script (24,000 bytes) or a 7-page split message, with its
// recovery page, as mail brings it.
struct Posted {
  bool script = true;
  std::map<std::string, std::string> pages;  // "1" to "7" and "R", as written
  std::string original;                      // the file, or the text the whole capture gives
};

const Posted& posted(bool script) {
  static std::map<bool, Posted> made;
  auto found = made.find(script);
  if (found != made.end()) return found->second;
  Posted p;
  p.script = script;
  TempDir dir;
  const std::string input = script ? binaryOf(24000, 4) : textOf(340, 2);
  writeFile(script ? "DATA.BIN" : "NOTES.TXT", input);
  const RunResult r = runTavrin(runInDir(dir.path(), {script ? "-s" : "-w", "-y", "-R", "-p", "P",
                                                      script ? "DATA.BIN" : "NOTES.TXT"}));
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  const std::string ext = script ? ".BAS" : ".TV";
  for (const std::string id : {"1", "2", "3", "4", "5", "6", "7", "R"}) {
    p.pages[id] = readFile(dir.path() + "/P" + id + ext);
  }
  EXPECT_FALSE(fs::exists(dir.path() + "/P8" + ext));
  p.original = input;
  return made[script] = p;
}

// The pages in the given order, each as the body of a mail.
std::string mailOf(const Posted& p, const std::vector<std::string>& order,
                   const std::map<std::string, std::string>& replaced = {}) {
  std::string capture;
  for (const std::string& id : order) {
    capture += "From: Pat <pat@example.org>\r\nSubject: page " + id + "\r\n\r\n";
    auto r = replaced.find(id);
    capture += r != replaced.end() ? r->second : p.pages.at(id);
    capture += "-- \r\nPat\r\n\r\n";
  }
  return capture;
}

struct Read {
  int status = -1;
  std::string output;               // the transcript
  std::vector<std::string> report;  // the lines after the result line
  std::string result;               // the rebuilt file or the filtered text, empty when none
};

Read readCapture(bool script, const std::string& capture) {
  TempDir dir;
  writeFile("CAPTURE.TXT", capture);
  const RunResult r = runTavrin(runInDir(dir.path(), {"-y", "-o", "OUT.TXT", "CAPTURE.TXT"}));
  Read read{r.exitStatus, r.output, {}, {}};
  const std::vector<std::string> lines = transcriptLines(r.output);
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l == "Complete!" || l.ends_with(" successfully extracted.") ||
        l == "Error reading script." || l == "Bad checksum or incomplete script!") {
      at = i + 1;
    }
  }
  for (std::size_t i = at; i < lines.size(); ++i) read.report.push_back(lines[i]);
  const std::string out = dir.path() + (script ? "/DATA.BIN" : "/OUT.TXT");
  if (fs::exists(out)) read.result = readFile(out);
  return read;
}

// What the filter gives for the whole capture without its recovery page: what every
// rebuilt message must give too.
const std::string& wholeText(bool lf = false) {
  static std::map<bool, std::string> texts;
  auto found = texts.find(lf);
  if (found != texts.end()) return found->second;
  std::string capture = mailOf(posted(false), {"1", "2", "3", "4", "5", "6", "7"});
  if (lf) std::erase(capture, '\r');
  const Read read = readCapture(false, capture);
  EXPECT_EQ(read.status, 0) << read.output;
  EXPECT_FALSE(read.result.empty());
  return texts[lf] = read.result;
}

std::string lineChanged(const std::string& page, std::size_t lineIndex) {
  std::vector<std::string> lines = crlfLines(page);
  std::string& line = lines.at(lineIndex);
  line[line.size() / 2] = line[line.size() / 2] == 'q' ? 'r' : 'q';
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Mail that saves lines with LF alone and adds blanks at their ends.
std::string asLfWithBlanks(std::string capture) {
  std::erase(capture, '\r');
  std::string out;
  for (char c : capture) {
    if (c == '\n') out += "  ";
    out += c;
  }
  return out;
}

TEST(RecoveryPageReading, EachPageLeftOutInTurnIsRebuilt) {
  for (bool script : {true, false}) {
    const Posted& p = posted(script);
    for (int lost = 1; lost <= 7; ++lost) {
      SCOPED_TRACE(std::string(script ? "script" : "message") + ", page " + std::to_string(lost) +
                   " left out");
      std::vector<std::string> order;
      for (const std::string id : {"1", "2", "3", "4", "5", "6", "7", "R"}) {
        if (id != std::to_string(lost)) order.push_back(id);
      }
      const Read read = readCapture(script, mailOf(p, order));
      EXPECT_EQ(read.status, 0) << read.output;
      EXPECT_EQ(read.report, (std::vector<std::string>{"Rebuilt: page " + std::to_string(lost) +
                                                       ", from the recovery page."}));
      EXPECT_TRUE(read.result == (script ? p.original : wholeText())) << "not the same";
    }
  }
}

TEST(RecoveryPageReading, WhatMailDoesToThePagesAndTheRecoveryPage) {
  using Lines = std::vector<std::string>;
  const Lines all = {"1", "2", "3", "4", "5", "6", "7", "R"};
  const Lines without4 = {"1", "2", "3", "5", "6", "7", "R"};
  struct Case {
    const char* what;
    Lines order;
    bool damagePage3 = false;     // a line of page 3 changed
    bool damageRecovery = false;  // a line of the recovery page changed
    bool otherRun = false;        // the recovery page of another input
    bool lfWithBlanks = false;
    int status;
    Lines report;
    bool whole;              // the file or text comes back as it went
    bool cutShort4 = false;  // page 4 lost its second half on the way
  };
  const std::vector<Case> cases = {
      {"a page cut short",
       all,
       false,
       false,
       false,
       false,
       0,
       {"Damaged: page 4.", "Rebuilt: page 4, from the recovery page."},
       true,
       true},
      {"one page with a line changed",
       all,
       true,
       false,
       false,
       false,
       0,
       {"Damaged: page 3.", "Rebuilt: page 3, from the recovery page."},
       true},
      {"two pages missing",
       {"1", "2", "5", "6", "7", "R"},
       false,
       false,
       false,
       false,
       1,
       {"Missing: pages 3 to 4; the recovery page rebuilds one."},
       false},
      {"a page missing, one damaged",
       without4,
       true,
       false,
       false,
       false,
       1,
       {"Missing: pages 3 to 4; the recovery page rebuilds one.", "Damaged: page 3."},
       false},
      {"the recovery page missing",
       {"1", "2", "3", "5", "6", "7"},
       false,
       false,
       false,
       false,
       1,
       {"Missing: page 4."},
       false},
      {"the recovery page damaged",
       without4,
       false,
       true,
       false,
       false,
       1,
       {"Missing: page 4.", "The recovery page is damaged; not used."},
       false},
      {"the recovery page of another run",
       all,
       false,
       false,
       true,
       false,
       0,
       {"The recovery page does not match these pages; not used."},
       true},
      {"shuffled, the recovery page first",
       {"R", "5", "2", "7", "1", "3", "6"},
       false,
       false,
       false,
       false,
       0,
       {"Rebuilt: page 4, from the recovery page.", "Out of order: read in page order."},
       true},
      // Known before the pages, the recovery page is checked in the pass that reads them.
      {"the recovery page first, a page missing",
       {"R", "1", "2", "3", "5", "6", "7"},
       false,
       false,
       false,
       false,
       0,
       {"Rebuilt: page 4, from the recovery page."},
       true},
      {"the recovery page first, a page damaged",
       {"R", "1", "2", "3", "4", "5", "6", "7"},
       true,
       false,
       false,
       false,
       0,
       {"Damaged: page 3.", "Rebuilt: page 3, from the recovery page."},
       true},
      {"the recovery page first and damaged",
       {"R", "1", "2", "3", "5", "6", "7"},
       false,
       true,
       false,
       false,
       1,
       {"Missing: page 4.", "The recovery page is damaged; not used."},
       false},
      // Known only at the end, one between the pages is checked by cutting them again.
      {"the recovery page between the pages, a page missing",
       {"1", "2", "R", "3", "5", "6", "7"},
       false,
       false,
       false,
       false,
       0,
       {"Rebuilt: page 4, from the recovery page."},
       true},
      {"the recovery page between the pages, a page damaged",
       {"1", "2", "3", "4", "R", "5", "6", "7"},
       true,
       false,
       false,
       false,
       0,
       {"Damaged: page 3.", "Rebuilt: page 3, from the recovery page."},
       true},
      {"LF line ends and trailing blanks",
       without4,
       false,
       false,
       false,
       true,
       0,
       {"Rebuilt: page 4, from the recovery page."},
       true},
  };
  for (bool script : {true, false}) {
    const Posted& p = posted(script);
    // The recovery page of another input of the same size: an old PR file.
    std::string otherRecovery;
    {
      TempDir dir;
      const std::string input = script ? binaryOf(24000, 5) : textOf(340, 9);
      writeFile(script ? "DATA.BIN" : "NOTES.TXT", input);
      runTavrin(runInDir(dir.path(), {script ? "-s" : "-w", "-y", "-R", "-p", "P",
                                      script ? "DATA.BIN" : "NOTES.TXT"}));
      otherRecovery = readFile(dir.path() + (script ? "/PR.BAS" : "/PR.TV"));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(script ? "script: " : "message: ") + c.what);
      std::map<std::string, std::string> replaced;
      if (c.damagePage3) replaced["3"] = lineChanged(p.pages.at("3"), 10);
      if (c.damageRecovery) replaced["R"] = lineChanged(p.pages.at("R"), 12);
      if (c.otherRun) replaced["R"] = otherRecovery;
      if (c.cutShort4) {
        const std::vector<std::string> lines = crlfLines(p.pages.at("4"));
        std::string half;
        for (std::size_t i = 0; i < lines.size() / 2; ++i) half += lines[i] + "\r\n";
        replaced["4"] = half;
      }
      std::string capture = mailOf(p, c.order, replaced);
      if (c.lfWithBlanks) capture = asLfWithBlanks(capture);
      const Read read = readCapture(script, capture);
      EXPECT_EQ(read.status, c.status) << read.output;
      EXPECT_EQ(read.report, c.report) << read.output;
      if (c.whole) {
        EXPECT_TRUE(read.result == (script ? p.original : wholeText(c.lfWithBlanks)))
            << "not the same";
      }
    }
  }
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// Pages newer than the trailing-blank whole-line mark carry the recovery page, and a rebuilt
// page is right-trimmed: in such a posting "_" and one blank is a piece like "_" alone.
TEST(RecoveryPageReading, TheTrailingBlankMarkIsNotReadInAPostingWithARecoveryPage) {
  const std::vector<std::string> page = {
      "'______O_/__________________| SNIP |__________________\\_O______",
      "'      O \\                  | HERE |                  / O",
      "'This file created by Tavrin! v6.1.",
      "'>>> Start of page 1.",
      "",
      "joined_ ",
      "here",
      "",
      "'______O_/__________________| SNIP |__________________\\_O______",
      "'      O \\                  | HERE |                  / O",
      ""};
  RecoveryRecorder recorder;
  recorder.beginPage();
  for (std::size_t i = 3; i <= 8; ++i) recorder.addLine(page[i]);
  recorder.endPage();
  std::string pageText;
  for (const std::string& line : page) pageText += line + "\r\n";
  std::string recoveryText;
  for (const std::string& line : recoveryPageLines(recorder.finish(PostingFormat::Message, "T")))
    recoveryText += line + "\r\n";
  // A recovery page whose own CRC fails is not used, and the run reads the mark as
  // without it, wherever the recovery page stands.
  std::string damagedText = recoveryText;
  const std::size_t crcDigit = damagedText.rfind("\r\n") - 1;
  damagedText[crcDigit] = damagedText[crcDigit] == '0' ? '1' : '0';
  const std::string notUsed = "The recovery page is damaged; not used.";
  const struct {
    const char* what;
    std::string capture;
    std::vector<std::string> report;
    std::string result;
  } cases[] = {
      {"no recovery page", pageText, {}, "joined_\r\nhere\r\n"},
      {"the recovery page after the page", pageText + recoveryText, {}, "joinedhere\r\n"},
      {"the recovery page first", recoveryText + pageText, {}, "joinedhere\r\n"},
      {"a damaged recovery page after the page",
       pageText + damagedText,
       {notUsed},
       "joined_\r\nhere\r\n"},
      {"a damaged recovery page first", damagedText + pageText, {notUsed}, "joined_\r\nhere\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = readCapture(false, c.capture);
    EXPECT_EQ(read.report, c.report);
    EXPECT_EQ(read.result, c.result);
  }
}

}  // namespace
}  // namespace tavrin::testing
