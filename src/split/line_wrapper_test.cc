#include "split/line_wrapper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/tavrin_error.h"

namespace tavrin {
namespace {

std::vector<std::string> wrapped(std::string_view text) {
  std::vector<std::string> out;
  for (const WrappedLine& line : wrapLine(text)) out.push_back(line.text());
  return out;
}

TEST(ExpandTabsTest, TabsMoveToTheNextStopMeasuredInTheExpandedText) {
  struct Case {
    std::string text;
    int tabWidth;
    std::string expected;
  };
  const Case cases[] = {
      {"\tX = 1", 4, "    X = 1"},
      {"AB\tC", 4, "AB  C"},
      {"ABCD\tE", 4, "ABCD    E"},
      {"\t\tY", 8, std::string(16, ' ') + "Y"},
      {"A\tB\tC", 3, "A  B  C"},
      {"a\t\tb", 1, "a  b"},
      {"AB\t", 4, "AB  "},  // a trailing tab keeps its blanks
      {"no tabs at all", 4, "no tabs at all"},
      {"", 4, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expandTabs(c.text, c.tabWidth), c.expected) << c.text << " / " << c.tabWidth;
  }
}

TEST(WrapLineTest, CutsPlainStringAndCommentPieces) {
  struct Case {
    std::string text;
    std::size_t length;  // the input's length, as a check on the fixture
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // plain cut at the last blank of the window, column 60; the blank begins the rest
      {"The meeting starts at ten in room four, and everyone should bring the reports along.",
       84,
       {"The meeting starts at ten in room four, and everyone should_",
        " bring the reports along."}},
      // no blank in columns 40 to 65: cut at 65
      {"DATA 12,34,56,78,90,12,34,56,78,90,12,34,56,78,90,12,34,56,78,90,12,34,56,78,90",
       79,
       {"DATA 12,34,56,78,90,12,34,56,78,90,12,34,56,78,90,12,34,56,78,90_", ",12,34,56,78,90"}},
      // the cut at column 63 lies inside the literal
      {"PRINT \"Please insert the disk that holds the program files and press a key\"",
       75,
       {"PRINT \"Please insert the disk that holds the program files and\"+_", "\" press a key\""}},
      // a literal over two cuts, at columns 59 and 65
      {"A$ = \"This string literal is long enough that it has to be broken more than once, as "
       "it runs past two whole page lines of text\"",
       127,
       {"A$ = \"This string literal is long enough that it has to be\"+_",
        "\" broken more than once, as it runs past two whole page lines of\"+_", "\" text\""}},
      // an apostrophe starts a comment; the rest becomes a comment line of its own
      {"Rate = Base * 1.5 ' the rate grows by half when the load is above the mark",
       74,
       {"Rate = Base * 1.5 ' the rate grows by half when the load is", "' above the mark"}},
      {"CALL Setup: rem settings for the screen come first and the printer follows after them",
       85,
       {"CALL Setup: rem settings for the screen come first and the",
        "' printer follows after them"}},
      // prose with an apostrophe is cut as a comment, and its rest is never cut again
      {"Please don't forget the quarterly reports; we will go through all of them after lunch "
       "today, one by one, page by page.",
       118,
       {"Please don't forget the quarterly reports; we will go through",
        "' all of them after lunch today, one by one, page by page."}},
      // an apostrophe inside a literal is an ordinary character
      {"P \"'" + std::string(70, 'x'),
       74,
       {"P \"'" + std::string(60, 'x') + "\"+_", "\"" + std::string(10, 'x')}},
      // no blank in the window and a quote in column 65: opening makes a string cut,
      // closing a plain cut
      {std::string(64, 'x') + "\"" + std::string(10, 'y'),
       75,
       {std::string(64, 'x') + "\"+_", "\"\"" + std::string(10, 'y')}},
      {"\"" + std::string(63, 'x') + "\"" + std::string(10, 'y'),
       75,
       {"\"" + std::string(63, 'x') + "_", "\"" + std::string(10, 'y')}},
      // a comment that begins in column 65 outside a literal
      {std::string(64, 'x') + "'" + std::string(10, 'y'),
       75,
       {std::string(64, 'x'), "''" + std::string(10, 'y')}},
      {std::string(64, 'x') + "REM yy", 70, {std::string(64, 'x'), "'REM yy"}},
      // the rest of a comment cut is never cut again, however long
      {"X = 1 ' " + std::string(50, 'c') + " " + std::string(100, 'd'),
       159,
       {"X = 1 ' " + std::string(50, 'c'), "' " + std::string(100, 'd')}},
      // "REM " ending a longer word starts a comment too
      {"THEOREM " + std::string(40, 'a') + " " + std::string(30, 'b'),
       79,
       {"THEOREM " + std::string(40, 'a'), "' " + std::string(30, 'b')}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.text.size(), c.length) << c.text;
    EXPECT_EQ(wrapped(c.text), c.expected) << c.text;
  }
}

TEST(WrapLineTest, LinesThatAreNotCut) {
  const std::string long65(65, 'x');
  const std::string longComment = "' " + std::string(200, 'c') + " and more";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {""}},
      {long65, {long65}},
      {long65 + "y", {std::string(64, 'x') + "_", "xy"}},  // 66 characters are cut
      {longComment, {longComment}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(wrapped(text), expected) << text;
}

// Generated BASIC-like lines: removing the marks of the pieces gives back the line, and no
// piece passes its longest form.
TEST(WrapLineTest, PiecesJoinBackIntoTheLine) {
  std::mt19937 random(20240611);
  const std::string alphabet = "abcdXYZ  \"\"'=+,.:REMrem ";
  std::uniform_int_distribution<std::size_t> length(0, 220);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::vector<WrappedLine> lines;
  for (int n = 0; n < 3000; ++n) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    wrapLine(text, lines);
    ASSERT_FALSE(lines.empty());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i].text();
      if (i > 0 && !lines[i - 1].tail.empty() && lines[i - 1].tail == kPlainTail) {
        // a plain piece's rest continues unchanged
      } else if (i > 0) {
        // after a string or a comment piece the rest begins with an added mark
        ASSERT_TRUE(line[0] == '"' || line[0] == '\'') << text;
        line.erase(0, 1);
      }
      if (i + 1 < lines.size()) {
        const std::size_t limit = lines[i].tail == kStringTail ? 67
                                  : lines[i].tail.empty()      ? 64
                                                               : 65;
        ASSERT_LE(lines[i].size(), limit) << text;
        ASSERT_TRUE(line.ends_with(lines[i].tail)) << text;
        line.erase(line.size() - lines[i].tail.size());
      } else {
        ASSERT_TRUE(lines[i].size() <= kWrapWidth || line.starts_with("'") || lines[i].lead == "'")
            << text;
      }
      joined += line;
    }
    ASSERT_EQ(joined, text);
  }
}

}  // namespace
}  // namespace tavrin
