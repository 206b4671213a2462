/*
 * Pins the exact text of page names and numbered lines, blanks included, for numbers of one or
 * more digits.
 */
#include "format/message_format.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(MessageFormat, PageNamesAndNumberedLines) {
  EXPECT_EQ(pageFileName("NOTES", 3), "NOTES3.TV");
  EXPECT_EQ(pageFileName("REPORT", 12), "REPORT12.TV");
  EXPECT_EQ(pageFileName("REPORTER", 100), "REPORT100.TV");  // 6 characters of the prefix
  // An empty prefix is allowed and leaves just the digits.
  EXPECT_EQ(pageName("", 1), "1");

  EXPECT_EQ(pageMarkerLine(1), "'>>> Start of page 1.");
  EXPECT_EQ(pageMarkerLine(10), "'>>> Start of page 10.");
  // Unlike the page marker, this line ends in a blank.
  EXPECT_EQ(continuationLine(2), "'>>> Continued on page 2 ");
  EXPECT_EQ(continuationLine(10), "'>>> Continued on page 10 ");
}

}  // namespace
}  // namespace tavrin
