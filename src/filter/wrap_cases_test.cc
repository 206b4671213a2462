// The lines that the wrapper once wrote in a form its filter could not join again, each
// wrapped into a page by the real splitter and filtered back by the real filter: the body
// lines of the page and the text that comes back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_source.h"
#include "filter/message_filter.h"
#include "split/line_wrapper.h"
#include "split/message_splitter.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using Lines = std::vector<std::string>;

// Prose of exactly n characters whose last character is `last`.
std::string prose(std::size_t n, char last = 'x') {
  // The pattern is 60 characters long and ends in a blank; a longer text begins it again, so
  // prose(61, 'a') is the whole pattern followed by the a.
  static const std::string kWords = "All the lines of this text are plain words and more of them ";
  std::string s;
  while (s.size() < n) s += kWords;
  s.resize(n);
  // Needs n of at least 1. Overwriting the last character settles what stands just before the part
  // a case appends, so that no blank of the pattern ends up there.
  s.back() = last;
  return s;
}

std::string times(std::size_t n, std::string_view part) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += part;
  return s;
}

// The body lines of the one page that line (with tabs kept at tabWidth 0) is wrapped into,
// and what the filter gives back for that page.
struct WrapResult {
  Lines body;
  std::string filtered;
};

// Goes by way of real files: TEXT.TXT is split into W1.TV, and W1.TV is filtered into W.OUT. The
// line comes without a line end and must fit on a single page, as only W1.TV is read back.
WrapResult wrapAndFilter(const std::string& line, int tabWidth) {
  TempDir dir;
  writeFile("TEXT.TXT", line + "\r\n");
  ScriptedKeys keys("\r");
  Console console(25, nullptr, &keys);
  RunSettings wrap;
  wrap.inputName = "TEXT.TXT";
  wrap.prefix = "W";
  wrap.tabWidth = tabWidth;
  // Keeps each case on one page; the longest one here makes 20 body lines.
  wrap.pageLength = 999;
  wrap.reservedLines = 0;
  {
    // The inner scope destroys the file system object before the page is read back; the filter run
    // below does the same with an object of its own.
    auto fs = makePosixFileSystem();
    splitMessage(console, *fs, wrap);
  }
  const std::string page = readFile("W1.TV");
  Lines lines;
  for (std::size_t at = 0; at < page.size();) {
    // Each page line must end in CRLF: end + 2 steps over both characters, and the stored line has
    // neither.
    const std::size_t end = page.find("\r\n", at);
    lines.push_back(page.substr(at, end - at));
    at = end + 2;
  }
  // Banner (2), creation and marker line, empty line; at the end the closing ending (4).
  WrapResult result;
  result.body.assign(lines.begin() + 5, lines.end() - 4);

  RunSettings filter;
  filter.inputName = "W1.TV";
  filter.defaultPrefix = "W";
  // find counts from 0 and the setting from 1: a marker at index 161 gives 162. The first match is
  // the page's own marker even for the case whose text holds the same words, because the body
  // comes after it.
  filter.markerPosition = static_cast<int64_t>(page.find("'>>> Start of page 1.")) + 1;
  {
    auto fs = makePosixFileSystem();
    filterMessage(console, *fs, filter);
  }
  result.filtered = readFile("W.OUT");
  return result;
}

TEST(WrapCases, EveryLineComesBackAndNoPageLineIsLongOrEndsInABlank) {
  // The case appends "1" to this text, so the marker is tried as the beginning of a longer line.
  const std::string scriptMarker = "CLS:?STRING$(50,178):DEFINT A-Z 'Created by Tavrin! 6.1";
  struct Case {
    const char* what;
    std::string line;
    Lines pages;  // the body lines written for it
    // Holds for every case but the last, which passes kKeepTabs.
    int tabWidth = 4;
  };
  // A plain piece holds up to 64 characters and then the "_". 63 a and a 2-byte character would
  // need 65, so that character moves whole to the next line, while stray bytes after 64 a leave
  // the cut where it is. The literals broken after a hex escape must stay broken: b, c and d are
  // hex digits and would be read as part of the escape.
  const std::vector<Case> cases = {
      {"two blanks at the cut: the piece ends before both",
       prose(57, '.') + "  Unbelievably long words follow it",
       {prose(57, '.') + "_", "  Unbelievably long words follow it"}},
      {"blanks across the whole window: the string form",
       "x" + std::string(70, ' ') + "y",
       {"x" + std::string(63, ' ') + "\"+_", "\"" + std::string(7, ' ') + "y"}},
      {"a plus sign before the cut",
       prose(61, 'a') + "+ bcdefgh and more",
       {prose(61, 'a') + "_", "+ bcdefgh and more"}},
      {"a cut inside C++", prose(57) + " C++ FAQ and more", {prose(57) + " C_", "++ FAQ and more"}},
      {"an apostrophe in prose",
       "Please don't forget the quarterly reports; we will go through all of them after lunch "
       "today, one by one, page by page.",
       {"Please don't forget the quarterly reports; we will go through_",
        "' all of them after lunch today, one by one, page by page."}},
      {"REM inside a word",
       "THEOREM " + std::string(40, 'a') + " " + std::string(30, 'b'),
       {"THEOREM " + std::string(40, 'a') + "_", "' " + std::string(30, 'b')}},
      {"1,200 characters after an apostrophe: comment pieces of 63 more each",
       "It's " + std::string(1195, 'x'),
       [] {
         // The first piece takes 5 + 59 = 64 characters. Of the 1195 x, 1136 are left: 18 pieces
         // of 63 behind an added apostrophe use 1134, and the last line gets two.
         Lines out = {"It's " + std::string(59, 'x') + "_"};
         for (int i = 0; i < 18; ++i) out.push_back("'" + std::string(63, 'x') + "_");
         out.push_back("'xx");
         return out;
       }()},
      {"a line beginning with an apostrophe is cut too",
       "' " + std::string(100, 'c'),
       {"' " + std::string(62, 'c') + "_", "'" + std::string(38, 'c')}},
      {"ending in _", "my_var_", {"my_var_:"}},
      {"ending in _:", "total_:", {"total_::"}},
      {"ending in _::", "_::", {"_:::"}},
      {"a long line ending in _",
       std::string(70, 'n') + "_",
       {std::string(64, 'n') + "_", "nnnnnn_:"}},
      {"page marker", "'>>> Start of page 2.", {"-'>>> Start of page 2."}},
      {"continuation line", "'>>> Continued on page 3", {"-'>>> Continued on page 3"}},
      {"snip banner", "'______O_/__ here", {"-'______O_/__ here"}},
      {"script page start", "'>> Start: pg. 2", {"-'>> Start: pg. 2"}},
      {"script continuation", "'>> Continued on pg. 3", {"-'>> Continued on pg. 3"}},
      {"recovery page", "'>> Recovery page", {"-'>> Recovery page"}},
      {"script marker", scriptMarker + "1", {"-" + scriptMarker + "1"}},
      {"From", "From me, with thanks", {"-From me, with thanks"}},
      {">From", ">>From me", {"->>From me"}},
      {"mail headers in any case",
       "return-PATH: <pat@example.org>",
       {"-return-PATH: <pat@example.org>"}},
      {"Received", "RECEIVED: from here", {"-RECEIVED: from here"}},
      {"Delivered-To", "Delivered-To: pat", {"-Delivered-To: pat"}},
      {"a protected form after the lead", "--From me", {"---From me"}},
      {"a protected form after a Ctrl-Z",
       "\x1A'>>> Start of page 1.",
       {"-\x1A'>>> Start of page 1."}},
      {"a lead before no protected form stays as it is", "- From me", {"- From me"}},
      {"the rest of a comment cut begins with a continuation line",
       "A'" + std::string(62, 'y') + ">>> Continued on page 9",
       {"A'" + std::string(62, 'y') + "_", "-'>>> Continued on page 9"}},
      {"the rest of a plain cut begins with From",
       std::string(64, 'z') + "From here",
       {std::string(64, 'z') + "_", "-From here"}},
      {"a 2-byte character across column 65",
       std::string(63, 'a') + "\xC3\xA9" + "bcd",
       {std::string(63, 'a') + "_",
        "\xC3\xA9"
        "bcd"}},
      {"a 3-byte character across column 65",
       std::string(63, 'a') + "\xE2\x94\x80" + "bcd",
       {std::string(63, 'a') + "_",
        "\xE2\x94\x80"
        "bcd"}},
      {"a 4-byte character across column 65",
       std::string(62, 'a') + "\xF0\x9F\x98\x80" + "bcd",
       {std::string(62, 'a') + "_",
        "\xF0\x9F\x98\x80"
        "bcd"}},
      {"a byte that is no UTF-8 is cut as before",
       std::string(64, 'a') + "\xA9\xA9" + "bcd",
       {std::string(64, 'a') + "_",
        "\xA9\xA9"
        "bcd"}},
      {"tabs with width 0 are kept and count one column each",
       times(40, "a\t"),
       {times(32, "a\t") + "_", times(8, "a\t")},
       kKeepTabs},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message; the checks below are EXPECTs, so one failing case does
    // not hide those after it.
    SCOPED_TRACE(c.what);
    const WrapResult r = wrapAndFilter(c.line, c.tabWidth);
    EXPECT_EQ(r.body, c.pages);
    EXPECT_EQ(r.filtered, c.line + "\r\n");
    for (const std::string& line : r.body) {
      // The bound lies above the 65 columns of a plain piece because a string piece is longer: 64
      // characters and the three of its tail make 67.
      EXPECT_LE(line.size(), 70u) << line;
      // A blank at the end would be lost to a reader that right-trims, and the text could not come
      // back whole.
      EXPECT_FALSE(line.ends_with(" ")) << line;
    }
  }
}

}  // namespace
}  // namespace tavrin
