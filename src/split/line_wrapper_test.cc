#include "split/line_wrapper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/tavrin_error.h"
#include "common/utf8.h"
#include "format/line_marks.h"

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
      {"AB\t", 4, "AB  "},                  // a trailing tab keeps its blanks
      {"\tA\tB\t", kKeepTabs, "\tA\tB\t"},  // width 0 keeps every tab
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
       {"Rate = Base * 1.5 ' the rate grows by half when the load is_", "' above the mark"}},
      {"CALL Setup: rem settings for the screen come first and the printer follows after them",
       85,
       {"CALL Setup: rem settings for the screen come first and the_",
        "' printer follows after them"}},
      // prose with an apostrophe is cut as a comment
      {"Please don't forget the quarterly reports; we will go through all of them after lunch "
       "today, one by one, page by page.",
       118,
       {"Please don't forget the quarterly reports; we will go through_",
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
       {std::string(64, 'x') + "_", "''" + std::string(10, 'y')}},
      {std::string(64, 'x') + "REM yy", 70, {std::string(64, 'x') + "_", "'REM yy"}},
      // the rest of a comment cut is cut again as a comment, at 65 without a blank
      {"X = 1 ' " + std::string(50, 'c') + " " + std::string(100, 'd'),
       159,
       {"X = 1 ' " + std::string(50, 'c') + "_", "' " + std::string(62, 'd') + "_",
        "'" + std::string(38, 'd')}},
      // "REM " ending a longer word starts a comment too
      {"THEOREM " + std::string(40, 'a') + " " + std::string(30, 'b'),
       79,
       {"THEOREM " + std::string(40, 'a') + "_", "' " + std::string(30, 'b')}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.text.size(), c.length) << c.text;
    EXPECT_EQ(wrapped(c.text), c.expected) << c.text;
  }
}

TEST(WrapLineTest, LinesThatAreNotCut) {
  const std::string long65(65, 'x');

  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {""}},
      {long65, {long65}},
      {long65 + "y", {std::string(64, 'x') + "_", "xy"}},  // 66 characters are cut
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(wrapped(text), expected) << text;
}

// Generated BASIC-like lines: taking off the marks the filter takes off gives back the line,
// and no line passes 68 bytes, ends in a blank, or cuts a UTF-8 character.
TEST(WrapLineTest, PiecesJoinBackIntoTheLine) {
  std::mt19937 random(20240611);
  const std::vector<std::string> alphabet = {"a",
                                             "b",
                                             "X",
                                             " ",
                                             " ",
                                             "\"",
                                             "'",
                                             "=",
                                             "+",
                                             ",",
                                             ".",
                                             ":",
                                             "REM",
                                             "rem ",
                                             "_",
                                             "-",
                                             "\xC3\xA9",
                                             "\xE2\x94\x80",
                                             "\xF0\x9F\x98\x80",
                                             "\xE9",
                                             "From ",
                                             "'>>> Start of page"};
  std::uniform_int_distribution<std::size_t> length(0, 160);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::vector<WrappedLine> lines;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    for (std::size_t k = length(random); k > 0; --k) text += alphabet[pick(random)];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    wrapLine(text, lines);
    ASSERT_FALSE(lines.empty());
    std::string joined;
    std::string_view before;  // the tail of the piece before
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string line = lines[i].text();
      ASSERT_LE(line.size(), 68u) << text;
      ASSERT_FALSE(line.ends_with(" ")) << text;
      std::string_view rest = line;
      if (rest.starts_with("-") && beginsWithProtectedForm(rest)) rest.remove_prefix(1);
      if (before == kStringTail) {
        ASSERT_TRUE(rest.starts_with("\"")) << text;
        rest.remove_prefix(1);
      } else if (before == kPlainTail && rest.starts_with("'")) {
        rest.remove_prefix(1);
      }
      if (i + 1 < lines.size()) {
        ASSERT_TRUE(lines[i].tail == kPlainTail || lines[i].tail == kStringTail) << text;
        rest.remove_suffix(lines[i].tail.size());
        // No valid UTF-8 character of the text runs across the cut.
        const std::size_t cut = joined.size() + rest.size();
        for (std::size_t at = cut >= 3 ? cut - 3 : 0; at < cut; ++at) {
          std::size_t bytes = 0;
          if (decodeCharacter(text, at, bytes) != kInvalidCharacter) {
            ASSERT_LE(at + bytes, cut) << text;
          }
        }
      } else if (lines[i].tail == ":") {
        rest.remove_suffix(1);
      }
      before = lines[i].tail;
      joined += rest;
    }
    ASSERT_EQ(joined, text);
  }
}

}  // namespace
}  // namespace tavrin
