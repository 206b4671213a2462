/*
 * Checks the CRC-32 functions against known values and a bitwise loop, then takes recovery pages
 * through recording, writing, parsing, rebuilding and damage. makePosting gives the same random
 * lines to a RecoveryRecorder and to a separate list of contents, so results are compared with
 * pages the recorder did not supply. contentOf turns written lines into the form parseRecoveryPage
 * expects.
 */
#include "format/recovery_page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/crc32.h"

namespace tavrin {
namespace {

TEST(Crc32, KnownValuesAndPieces) {
  EXPECT_EQ(crc32Of(""), 0u);
  EXPECT_EQ(crc32Of("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32Of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  // Every cut of a text into two pieces gives the CRC of the whole; the text is long enough
  // for the eight-byte steps, with bytes above 127.
  std::string text;
  // 37 is odd, so the first 256 steps give each byte value once before the sequence repeats.
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 37 + 11);
  const uint32_t whole = crc32Of(text);
  uint32_t bitwise = ~0u;  // one bit at a time, the definition itself
  for (unsigned char b : text) {
    bitwise ^= b;
    for (int k = 0; k < 8; ++k)
      bitwise = (bitwise & 1) ? (bitwise >> 1) ^ 0xEDB88320u : bitwise >> 1;
  }
  EXPECT_EQ(whole, ~bitwise);
  // The cuts at 0 and at text.size() make one piece empty, so starting from the CRC of nothing and
  // adding nothing are covered too.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ASSERT_EQ(crc32Update(crc32Of(text.substr(0, cut)), text.substr(cut)), whole) << cut;
    // crc32UpdateLine must count an LF after the piece, hence the comparison with the text plus
    // "\n".
    ASSERT_EQ(crc32UpdateLine(crc32Of(text.substr(0, cut)), text.substr(cut)), crc32Of(text + "\n"))
        << cut;
  }
}

// Pages of random lines (some with trailing blanks, some empty, one long), as a writer
// records them line by line; contents holds what the recovery page counts of each.
struct Posting {
  RecoveryPage recovery;
  std::vector<std::string> contents;
};

// The same seed gives the same posting on each run, so a failure that prints its seed can be
// repeated.
Posting makePosting(unsigned seed, int pageCount, PostingFormat format) {
  std::mt19937 random(seed);
  RecoveryRecorder recorder;
  Posting posting;
  for (int p = 0; p < pageCount; ++p) {
    recorder.beginPage();
    std::string content;
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      // The fourth line of a page may reach 299 characters, the others 69, so page lengths differ
      // widely and the zero padding of the parity is put to use.
      std::string line(random() % (l == 3 ? 300 : 70), 'x');
      for (char& c : line) c = static_cast<char>(' ' + random() % 95);
      // These blanks must not count: appendContentLine trims them on both paths.
      if (random() % 4 == 0) line += "   ";
      recorder.addLine(line);
      appendContentLine(content, line);
    }
    recorder.endPage();
    posting.contents.push_back(content);
  }
  posting.recovery = recorder.finish(format, "DATA.BIN");
  return posting;
}

std::string contentOf(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) appendContentLine(content, line);
  return content;
}

TEST(RecoveryPage, LinesAreMailSafeCommentsAndReadBack) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // Page counts run from 1 to 9; seeds 9 and 18 give a single page and so the singular "1 page"
    // wording.
    const Posting posting = makePosting(seed, 1 + static_cast<int>(seed % 9),
                                        seed % 2 ? PostingFormat::Script : PostingFormat::Message);
    const std::vector<std::string> lines = recoveryPageLines(posting.recovery);
    ASSERT_TRUE(isRecoveryFirstLine(lines.front()));
    // The first line is left out because its lead, punctuation and file name use characters beyond
    // the set tested here.
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      ASSERT_LE(line.size(), 70u) << line;
      ASSERT_EQ(line.front(), '\'') << line;
      for (std::size_t k = 1; k < line.size(); ++k) {
        const char c = line[k];
        const bool symbol = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '#' || c == '$';
        // A blank may stand only alone and inside the line, since one at the end would be lost to
        // trimming and change what the CRC covers.
        ASSERT_TRUE(symbol || (c == ' ' && k + 1 < line.size() && line[k + 1] != ' ')) << line;
      }
    }
    const std::optional<RecoveryPage> back = parseRecoveryPage(contentOf(lines));
    ASSERT_TRUE(back.has_value()) << seed;
    EXPECT_EQ(*back, posting.recovery);
    for (std::size_t p = 0; p < posting.contents.size(); ++p) {
      EXPECT_EQ(back->pages[p], digestOf(posting.contents[p]));
    }
  }
}

TEST(RecoveryPage, FirstLineNamesThePosting) {
  RecoveryRecorder recorder;
  recorder.beginPage();
  recorder.addLine("one");
  recorder.endPage();
  EXPECT_EQ(recoveryPageLines(recorder.finish(PostingFormat::Script, "HELLO.BIN")).front(),
            "'>> Recovery: script of 1 page, HELLO.BIN");
  // finish did not reset the recorder, so this page without lines becomes page 2 and the wording
  // turns plural. In the name, both quotes and the tab become underscores.
  recorder.beginPage();
  recorder.endPage();
  EXPECT_EQ(
      recoveryPageLines(recorder.finish(PostingFormat::Message, "my \"notes\"\t.txt")).front(),
      "'>> Recovery: message of 2 pages, my _notes__.txt");
}

TEST(RecoveryPage, EverySinglePageIsRebuiltFromTheOthers) {
  const Posting posting = makePosting(7, 7, PostingFormat::Script);
  for (int64_t missing = 1; missing <= 7; ++missing) {
    std::string others;
    for (std::size_t p = 0; p < posting.contents.size(); ++p) {
      if (static_cast<int64_t>(p + 1) != missing) xorInto(others, posting.contents[p]);
    }
    const std::optional<std::string> page = rebuildPage(posting.recovery, missing, others);
    ASSERT_TRUE(page.has_value()) << missing;
    EXPECT_EQ(*page, posting.contents[static_cast<std::size_t>(missing - 1)]);
    // With a page among the others damaged, the result is refused, never a wrong page.
    std::string damaged = others;
    // Each page has at least one LF, so others is not empty. The flipped bit passes straight into
    // the rebuilt page, where the CRC no longer matches.
    damaged[0] ^= 1;
    EXPECT_FALSE(rebuildPage(posting.recovery, missing, damaged).has_value()) << missing;
  }
  EXPECT_FALSE(rebuildPage(posting.recovery, 8, "").has_value());
}

TEST(RecoveryPage, DamageAnywhereIsDetected) {
  const std::vector<std::string> lines =
      recoveryPageLines(makePosting(3, 4, PostingFormat::Message).recovery);
  ASSERT_TRUE(parseRecoveryPage(contentOf(lines)).has_value());
  // One byte changed on every line in turn, at its start, middle and end.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t at : {std::size_t{1}, lines[i].size() / 2, lines[i].size() - 1}) {
      std::vector<std::string> damaged = lines;
      // The byte differs from the old one in either case. 'b' is a valid hex digit and symbol, so
      // some damaged lines keep their form and only the CRC gives them away.
      damaged[i][at] = damaged[i][at] == 'b' ? 'c' : 'b';
      EXPECT_FALSE(parseRecoveryPage(contentOf(damaged)).has_value()) << i << " at " << at;
    }
  }
  struct Case {
    const char* what;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  // Leaves out index 3, the digest of page 3, so the parser meets number 4 where it expects 3.
  cases.push_back({"a line lost", {lines.begin(), lines.begin() + 3}});
  cases.back().lines.insert(cases.back().lines.end(), lines.begin() + 4, lines.end());
  cases.push_back({"the last line lost", {lines.begin(), lines.end() - 1}});
  cases.push_back({"a line more", lines});
  // A line after the CRC line leaves content that is not empty, which the parser refuses although
  // the CRC is right.
  cases.back().lines.push_back("'more");
  cases.push_back({"two lines swapped", lines});
  std::swap(cases.back().lines[1], cases.back().lines[2]);
  for (const Case& c : cases) {
    EXPECT_FALSE(parseRecoveryPage(contentOf(c.lines)).has_value()) << c.what;
  }
  // What mail does to line ends and trailing blanks is no damage.
  std::vector<std::string> blanks = lines;
  // contentOf trims these blanks before parsing; parseRecoveryPage itself does not trim, so
  // readers must build content with appendContentLine.
  for (std::string& line : blanks) line += "  ";
  EXPECT_TRUE(parseRecoveryPage(contentOf(blanks)).has_value());
}

}  // namespace
}  // namespace tavrin
