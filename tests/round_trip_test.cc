// Round trips through the built program, with the answers piped in: texts wrapped into
// pages and the pages, posted and captured, filtered back; binaries encoded and their
// captured pages extracted. The texts and captures are the kinds this system has: lines
// that end in LF alone, captures that mix both line ends, lines that end in "_", stray
// Ctrl-Z bytes and very long lines. Inputs come from a fixed seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

std::string lfOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string joinLf(const std::vector<std::string>& lines) { return lfOnly(crlf(lines)); }

RunResult runIn(const std::string& dir, const std::string& file, const std::string& answers) {
  RunOptions options;
  options.args = {file};
  options.dir = dir;
  options.input = answers;
  return runTavrin(options);
}

// The files PREFIX1.EXT, PREFIX2.EXT, ... in dir, in page order.
std::vector<std::string> pagesIn(const std::string& dir, const std::string& prefix,
                                 const std::string& ext) {
  std::vector<std::string> pages;
  for (int n = 1;; ++n) {
    const std::string path = dir + "/" + prefix + std::to_string(n) + ext;
    if (!fs::exists(path)) break;
    pages.push_back(readFile(path));
  }
  return pages;
}

// The pages as a mail program saves them, with headers and a signature around each, and
// after each page but the last a mail of one 100,000-byte HTML line.
std::string captureOf(const std::vector<std::string>& pages) {
  const std::string html = "<html><body>" + std::string(100000, 'h') + "</body></html>";
  std::string capture;
  for (std::size_t n = 0; n < pages.size(); ++n) {
    capture += crlf({"From: Pat <pat@example.org>", "Subject: part " + std::to_string(n + 1),
                     "X-Note: a stray \x1A in a header", ""});
    capture += pages[n];
    capture += crlf({"-- ", "Pat", "'Twas a fine day."});
    if (n + 1 < pages.size()) capture += crlf({"From: Lee", "", html});
  }
  return capture;
}

// Wraps text (stored as NOTES.TXT in a directory of its own) with page length 85 and 5
// reserved lines; returns the pages.
std::vector<std::string> wrapText(const std::string& text) {
  TempDir dir;
  writeFile("NOTES.TXT", text);
  const RunResult r = runIn(dir.path(), "NOTES.TXT", "n\nRT\n4\n85\n5\n");
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_TRUE(r.output.ends_with("Complete!\n")) << r.output;
  return pagesIn(dir.path(), "RT", ".TV");
}

// Filters the capture (stored as CAPTURE.TXT) into the default CAPTUR.OUT; returns it.
std::string filterCapture(const std::string& capture) {
  TempDir dir;
  writeFile("CAPTURE.TXT", capture);
  const RunResult r = runIn(dir.path(), "CAPTURE.TXT", "\n");
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_NE(r.output.find("\nComplete!"), std::string::npos) << r.output;
  return readFile("CAPTUR.OUT");
}

// Words of letters without "r" (so no "REM " starts a comment), joined by single blanks.
std::string prose(std::mt19937& rng, std::size_t length) {
  static const std::string kLetters = "abcdefghijklmnopqstuvwxyzABCDEFGHIJKLMNOPQSTUVWXYZ,.;:!?";
  std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1), size(1, 9);
  std::string s;
  while (s.size() < length) {
    if (!s.empty()) s += ' ';
    for (std::size_t n = size(rng); n > 0; --n) s += kLetters[letter(rng)];
  }
  return s;
}

// An LF text wraps into the pages of its CR LF twin, and the pages, captured with LF line
// ends, filter back to the LF text. The text holds what once came back changed: lines that end in
// "_", a "+_" at a line's end, a stray Ctrl-Z, and a 40,000-byte line.
TEST(RoundTrip, TextsOfThisSystemComeBackThroughWrapAndFilter) {
  std::mt19937 rng(20261224);
  std::vector<std::vector<std::string>> texts = {{
      "Dear all,",
      std::string(40, '_'),
      "my_var_",
      "",
      "PRINT \"total\"+_",
      prose(rng, 300) + "_",
      "A stray \x1A byte sits in this line.",
      prose(rng, 40000),
      "x _",
      "Regards,",
      std::string(70, '_'),
  }};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> text;
    std::uniform_int_distribution<int> kind(0, 5), length(1, 200);
    for (int n = std::uniform_int_distribution<int>(20, 300)(rng); n > 0; --n) {
      switch (kind(rng)) {
        case 0:
          text.push_back(prose(rng, length(rng)) + "_");
          break;
        case 1:
          text.push_back("A$ = \"" + prose(rng, length(rng)) + "\"");
          break;
        case 2:
          text.push_back("B$ = \"" + prose(rng, length(rng)) + "\"+_");
          break;
        default:
          text.push_back(prose(rng, length(rng)));
      }
    }
    texts.push_back(text);
  }
  for (std::size_t t = 0; t < texts.size(); ++t) {
    SCOPED_TRACE("text " + std::to_string(t));
    const std::vector<std::string> pages = wrapText(joinLf(texts[t]));
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(wrapText(crlf(texts[t])), pages);
    const std::vector<std::string>& expected = texts[t];
    EXPECT_EQ(filterCapture(lfOnly(captureOf(pages))), joinLf(expected));
    EXPECT_EQ(filterCapture(captureOf(pages)), crlf(expected));
  }
}

// Random binaries encoded by the program, their pages captured with CR LF, with LF, or
// with the two mixed, are extracted byte for byte.
TEST(RoundTrip, BinariesComeBackFromCapturesWithAnyLineEnds) {
  std::mt19937 rng(20261225);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t size : {1u, 300u, 5000u, 24000u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    TempDir dir;
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(byte(rng));
    bytes[0] = '\x01';  // a control byte first: the program recommends a binary script
    writeFile("IN.BIN", bytes);
    const RunResult encoded = runIn(dir.path(), "IN.BIN", "y\nPG\n20\n0\n");
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.output;
    const std::vector<std::string> pages = pagesIn(dir.path(), "PG", ".BAS");
    ASSERT_FALSE(pages.empty());

    std::vector<std::string> lfPages;
    for (const std::string& page : pages) lfPages.push_back(lfOnly(page));
    const std::string captures[] = {
        captureOf(pages), lfOnly(captureOf(pages)),
        captureOf(lfPages),                     // LF pages in CR LF mail
        lfOnly(captureOf(pages)) + "\x1A\r\n",  // LF mail, closed by an end mark
    };
    for (std::size_t c = 0; c < std::size(captures); ++c) {
      SCOPED_TRACE("capture " + std::to_string(c));
      const std::string out = dir.path() + "/out" + std::to_string(c);
      fs::create_directory(out);
      writeFile(out + "/MAIL.TXT", captures[c]);
      const RunResult extracted = runIn(out, "MAIL.TXT", "");
      EXPECT_EQ(extracted.exitStatus, 0) << extracted.output;
      EXPECT_TRUE(readFile(out + "/IN.BIN") == bytes) << "the rebuilt bytes differ";
    }
  }
}

// A line over 1 MiB in a text to wrap ends the run with its number and leaves no page.
TEST(RoundTrip, ALineOverOneMebibyteEndsAWrapAndLeavesNoPage) {
  TempDir dir;
  std::string text;
  for (int n = 1; n <= 200; ++n) text += "line " + std::to_string(n) + "\n";
  text += std::string(1024 * 1024 + 1, 'x') + "\nafter\n";
  writeFile("NOTES.TXT", text);
  const RunResult r = runIn(dir.path(), "NOTES.TXT", "n\nRT\n4\n9\n0\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.output.find("\nLine too long (line 201) while reading NOTES.TXT"), std::string::npos)
      << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"NOTES.TXT"});
}

}  // namespace
}  // namespace tavrin::testing
