// Wrap then filter: generated texts are cut into pages by the program's own splitter, the
// pages are joined into one capture with mail junk between them, and the filter must give
// the text back.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "console/key_source.h"
#include "filter/message_filter.h"
#include "split/line_wrapper.h"
#include "split/message_splitter.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::crlf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using Lines = std::vector<std::string>;

// Texts the format carries back: no tabs, no trailing blanks, no empty lines, no two
// blanks in a row, no comments (no apostrophe, and no "r", so no "REM "), and no "+"
// except in a "+_" that ends a line (elsewhere, before a cut, it would read back as a
// string piece). Lines that end in "_" are among them: underscore rules, names, string
// marks, long lines.
class TextGenerator {
 public:
  explicit TextGenerator(uint32_t seed) : rng_(seed) {}

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string word() {
    static const std::string kLetters = "abcdefghijklmnopqstuvwxyzABCDEFGHIJKLMNOPQSTUVWXYZ";
    static const std::string kPunct = ",.;:!?)(-=*/<>&%$#@0123456789";
    std::string w;
    const int n = pick(1, 9);
    for (int i = 0; i < n; ++i) w += kLetters[pick(0, static_cast<int>(kLetters.size()) - 1)];
    if (pick(0, 4) == 0) w += kPunct[pick(0, static_cast<int>(kPunct.size()) - 1)];
    return w;
  }

  // Words separated by single blanks, at least `length` characters.
  std::string prose(std::size_t length) {
    std::string s = word();
    while (s.size() < length) s += " " + word();
    return s;
  }

  // A run of non-blank characters of exactly n characters, no quotes.
  std::string solid(std::size_t n) {
    std::string s;
    while (s.size() < n) s += word();
    s.resize(n);
    return s;
  }

  std::string line() {
    switch (pick(0, 13)) {
      case 10:  // an underscore rule, short or long enough to be cut
        return std::string(pick(3, 150), '_');
      case 11:  // a name that ends in "_", alone or after prose
        return pick(0, 1) ? "my_var_" : prose(pick(1, 200)) + " " + word() + "_";
      case 12:  // a line that ends like a string piece
        return "A$ = \"" + prose(pick(1, 100)) + "\"+_";
      case 13:  // a line that ends in "_" right after its last word
        return prose(pick(1, 120)) + "_";
      case 0:  // a string literal cut at a blank, often more than once
        return "PRINT \"" + prose(pick(60, 200)) + "\"";
      case 1:  // a literal without blanks past column 65: string cut at column 65
        return "A$ = \"" + solid(pick(62, 140)) + "\" " + prose(pick(1, 30));
      case 2:  // no blank in the window: plain cut at column 65
        return "DATA " + solid(pick(61, 200));
      case 3:  // a quote at column 65 that opens a literal: string cut
        return solid(64) + "\"" + prose(pick(1, 80)) + "\"";
      case 4:  // a quote at column 65 that closes a literal: plain cut
        return "X$=\"" + prose(30).substr(0, 30) + solid(30) + "\"" + solid(pick(1, 40));
      case 5:
      case 6:  // long prose: plain cuts at blanks
        return prose(pick(66, 300));
      default:
        return prose(pick(1, 64));
    }
  }

  // Text seen between posted pages.
  Lines junk() {
    Lines out;
    const int n = pick(0, 6);
    for (int i = 0; i < n; ++i) {
      switch (pick(0, 6)) {
        case 0:
          out.push_back("");
          break;
        case 1:
          out.push_back("   ");
          break;
        case 2:
          out.push_back("-- ");
          break;
        case 3:
          out.push_back("'" + prose(pick(1, 100)));
          break;
        case 4:
          out.push_back("'>>> Continued on page " + std::to_string(pick(2, 99)) + " ");
          break;
        case 5:
          out.push_back("Subject: " + prose(pick(1, 40)) + "_");
          break;
        default:
          out.push_back(prose(pick(1, 90)));
          break;
      }
    }
    return out;
  }

 private:
  std::mt19937 rng_;
};

// Kinds of cut that the generated texts must reach.
enum Cut {
  kPlainAtBlank,
  kPlainAt65,
  kQuoteClosesAt65,  // a plain cut before a closing quote in column 65
  kStringAtBlank,
  kStringAt65,
  kQuoteOpensAt65,  // a string cut before an opening quote in column 65
  kCutKinds
};

void countCuts(const std::string& line, int (&seen)[kCutKinds]) {
  const std::vector<WrappedLine> pieces = wrapLine(line);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    // The rest goes on from the cut column.
    const char atCut = pieces[i + 1].body.empty() ? '\0' : pieces[i + 1].body[0];
    const bool string = pieces[i].tail == kStringTail;
    ASSERT_TRUE(string || pieces[i].tail == kPlainTail) << "comment cut in " << line;
    if (atCut == ' ') {
      ++seen[string ? kStringAtBlank : kPlainAtBlank];
    } else if (atCut == '"') {
      ++seen[string ? kQuoteOpensAt65 : kQuoteClosesAt65];
    } else {
      ++seen[string ? kStringAt65 : kPlainAt65];
    }
  }
}

TEST(FilterRoundTripTest, WrappedPagesJoinedWithJunkFilterBackToTheText) {
  TextGenerator gen(20240304);
  int seen[kCutKinds] = {};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    Lines text;
    const int lineCount = gen.pick(1, 250);
    while (static_cast<int>(text.size()) < lineCount) {
      std::string line = gen.line();
      countCuts(line, seen);
      text.push_back(std::move(line));
    }
    // Every other round the text and the capture end their lines in LF alone, and the
    // filtered text must too.
    const bool lf = round % 2 == 1;
    auto ends = [lf](std::string bytes) {
      if (lf) std::erase(bytes, '\r');
      return bytes;
    };
    writeFile("TEXT.TXT", ends(crlf(text)));

    RunSettings wrap;
    wrap.inputName = "TEXT.TXT";
    wrap.baseName = "TEXT.TXT";
    wrap.prefix = "RT";
    wrap.tabWidth = 4;
    wrap.pageLength = gen.pick(5, 100);
    wrap.reservedLines = gen.pick(0, wrap.pageLength);
    SCOPED_TRACE("page length " + std::to_string(wrap.pageLength) + ", reserved " +
                 std::to_string(wrap.reservedLines));
    ScriptedKeys keys("\r");
    Console console(25, nullptr, &keys);
    {
      auto fs = makePosixFileSystem();
      splitMessage(console, *fs, wrap);
    }

    std::string capture = crlf({"From someone@example.org", "Subject: text", ""});
    int pages = 0;
    for (int page = 1; std::filesystem::exists("RT" + std::to_string(page) + ".TV"); ++page) {
      capture += readFile("RT" + std::to_string(page) + ".TV") + crlf(gen.junk());
      pages = page;
    }
    capture = ends(capture);
    ASSERT_GE(pages, 1);
    writeFile("CAPTURE.TXT", capture);

    RunSettings filter;
    filter.inputName = "CAPTURE.TXT";
    filter.baseName = "CAPTURE.TXT";
    filter.defaultPrefix = "CAPTUR";
    filter.markerPosition = static_cast<int64_t>(capture.find("'>>> Start of page 1.")) + 1;
    {
      auto fs = makePosixFileSystem();
      filterMessage(console, *fs, filter);
    }
    EXPECT_EQ(readFile("CAPTUR.OUT"), ends(crlf(text))) << pages << " pages";
  }
  for (int kind = 0; kind < kCutKinds; ++kind) EXPECT_GT(seen[kind], 0) << "cut kind " << kind;
}

}  // namespace
}  // namespace tavrin
