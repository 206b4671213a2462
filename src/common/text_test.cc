/*
 * Checks the text helpers at their edges: empty texts, positions at and past the end, bytes
 * outside a to z and the length limit. Failures go through reportOf, whose result is compared with
 * the message expected.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "support/failure.h"

namespace tavrin {
namespace {

using testing::reportOf;

TEST(Text, TrimmingRemovesBlanksOnly) {
  EXPECT_EQ(rightTrim("  a b  "), "  a b");
  EXPECT_EQ(leftTrim("  a b  "), "a b  ");
  EXPECT_EQ(trimBlanks("  a b  "), "a b");
  // The outer tabs shield the blanks inside them, as trimming stops at the first byte that is not
  // 32.
  EXPECT_EQ(trimBlanks("\t a \t"), "\t a \t");
  EXPECT_EQ(trimBlanks("    "), "");
  EXPECT_EQ(rightTrim(""), "");
}

TEST(Text, UpperCaseChangesAToZOnly) {
  EXPECT_EQ(upperCase("abz AZ{`@[0"), "ABZ AZ{`@[0");
  // Bytes above 127 lie outside a to z whether char is signed or not, so only the q changes.
  EXPECT_EQ(upperCase("\xe4\xe9\x81q"), "\xe4\xe9\x81Q");
}

TEST(Text, FindTextCountsFromOneAndFindsAnEmptyPartInsideTheText) {
  struct Case {
    std::string_view text, part;
    std::size_t start, found;
  } cases[] = {
      {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 3, 5}, {"abcabc", "bc", 6, 0}, {"abc", "d", 1, 0},
      {"abc", "abcd", 1, 0},  {"abc", "", 2, 2},      {"abc", "", 3, 3},      {"abc", "", 4, 0},
      {"", "", 1, 0},         {"abc", "c", 9, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findText(c.text, c.part, c.start), c.found) << c.text << " / " << c.part;
  }
  EXPECT_EQ(findText("xyx", "x"), 1u);
  EXPECT_EQ(reportOf([] { findText("abc", "b", 0); }), "Illegal function call");
}

TEST(Text, TakeCharsStopsAtTheEnd) {
  EXPECT_EQ(takeChars("hello", 2, 3), "ell");
  EXPECT_EQ(takeChars("hello", 2), "ello");
  EXPECT_EQ(takeChars("hello", 5, 10), "o");
  EXPECT_EQ(takeChars("hello", 6, 1), "");
  EXPECT_EQ(takeChars("hello", 1, 0), "");
  EXPECT_EQ(reportOf([] { takeChars("hello", 0, 1); }), "Illegal function call");
}

TEST(Text, TextsEndAt32767Bytes) {
  // The limit itself passes: a throw here would fail the test.
  checkTextLength(kMaxTextLength);
  EXPECT_EQ(reportOf([] { checkTextLength(kMaxTextLength + 1); }), "Illegal function call");
}

}  // namespace
}  // namespace tavrin
