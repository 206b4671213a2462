/*
 * Compares number texts with literal strings, so a lost sign column or padding blank shows up as a
 * failure.
 */
#include "textio/number_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tavrin {
namespace {

// The lowest int64_t has a magnitude, 9223372036854775808, that the type cannot hold; its row
// fails if the digits come from a signed negation.
TEST(NumberForms, SignPositionDigitsAndTrailingBlank) {
  struct Case {
    int64_t n;
    const char *print, *string;
  } cases[] = {
      {5, " 5 ", " 5"},
      {12, " 12 ", " 12"},
      {0, " 0 ", " 0"},
      {-7, "-7 ", "-7"},
      {32767, " 32767 ", " 32767"},
      {-32768, "-32768 ", "-32768"},
      {2147483647, " 2147483647 ", " 2147483647"},
      {5000000000, " 5000000000 ", " 5000000000"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808 ", "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printForm(c.n), c.print) << c.n;
    EXPECT_EQ(stringForm(c.n), c.string) << c.n;
  }
  // bareDigits cuts the first character off stringForm, " 10" to "10". The inputs stay at 0 or
  // above because a minus sign would be cut too.
  EXPECT_EQ(bareDigits(10), "10");
  EXPECT_EQ(bareDigits(0), "0");
  EXPECT_EQ(bareDigits(123456), "123456");
}

TEST(NumberForms, PercentFormatsRightAlignInThreeColumns) {
  EXPECT_EQ(formatMarkPercent("/", 42), "/  42%");
  EXPECT_EQ(formatMarkPercent("-", 100), "- 100%");
  EXPECT_EQ(formatMarkPercent("\xB3xyz", 0), "\xB3   0%");  // only the first character
  EXPECT_EQ(formatMarkPercent("\\", 102), "\\ 102%");
  EXPECT_EQ(formatPercent(7), "   7%");
  EXPECT_EQ(formatPercent(100), " 100%");
  // Wider than the field: nothing is cut off.
  EXPECT_EQ(formatPercent(1234), " 1234%");
}

}  // namespace
}  // namespace tavrin
