/*
 * Runs numericReading and toInteger over tables of inputs. Accepted inputs are compared by value,
 * while failing ones run inside reportOf, whose result must equal the error's text. Neither
 * function keeps state between calls, so rows can be added or moved freely.
 */
#include "textio/numeric_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/failure.h"

namespace tavrin {
namespace {

using testing::reportOf;

// In the last row the digits are 0000001 with one before the point and the first nonzero at index
// 6. The order is 1 - 6 = -5, and -5 - 320 is not above 0, so the text reads as 0 and does not
// overflow.
TEST(NumericReading, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      // no number at the start
      {"", 0},
      {"abc", 0},
      {".", 0},
      {"-", 0},
      {"+.", 0},
      {"E5", 0},
      {"\r7", 0},
      // leading blanks, tabs and line feeds
      {"  85", 85},
      {"\t\n 7", 7},
      // sign, digits, point, exponent
      {"1E2", 100},
      {"1e2", 100},
      {"2D3", 2000},
      {"2d-1", 0.2},
      {"+3", 3},
      {"-.5", -0.5},
      {"1.5", 1.5},
      {"007", 7},
      {"1E", 1},
      {"1E+", 1},
      {"1.2.3", 1.2},
      {"1E2E3", 100},
      // blanks, tabs, LF and CR inside the number are ignored
      {"1 2", 12},
      {"- 5", -5},
      {"1 E 2", 100},
      {"1\r\n2\t3", 123},
      {"3 . 5", 3.5},
      // the number ends at the first character that cannot continue it
      {"123:K", 123},
      {"4567 THEN", 4567},
      {"12-3", 12},
      {"9,1,", 9},
      // hex and octal, letters in either case
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"  &H10", 16},
      {"&", 0},
      {"&H", 0},
      {"&8", 0},
      {"&H1G", 1},
      {"&HFFFF", 65535},
      {"&H123456789", 4886718345.0},
      // type characters
      {"12%", 12},
      {"-32768%", -32768},
      {"12#", 12},
      {"1.5!", 1.5},
      {"1E2#", 100},
      {"70000&", 70000},
      {"-2147483648&", -2147483648.0},
      {"12 %", 12},
      {"&H7FFF%", 32767},
      // out of range of a double: too small reads as 0
      {"1E-400", 0},
      {"0E999999999999999999", 0},
      {"0.000001D-320", 0},
  };
  // EXPECT_DOUBLE_EQ allows 4 units in the last place and takes -0 and 0 as equal, so the sign of
  // a zero is not checked here.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(numericReading(c.text), c.value) << '"' << c.text << '"';
  }
}

// Hex digits are read as unsigned: &HFFFF is 65535, not -1, and is too large for "%". A point or
// an exponent rules out "%" and "&" even when the value would fit, as in 1E2%.
TEST(NumericReading, TypeCharactersThatDoNotFitAndHugeNumbersFail) {
  struct Case {
    std::string text;
    const char* failure;
  } cases[] = {
      {"40000%", "Type mismatch"},
      {"-32769%", "Type mismatch"},
      {"1.5%", "Type mismatch"},
      {"1E2%", "Type mismatch"},
      {"3000000000&", "Type mismatch"},
      {"1.0&", "Type mismatch"},
      {"&HFFFF%", "Type mismatch"},
      {"&H80000000&", "Type mismatch"},
      {"1E400", "Overflow"},
      {"-1D309", "Overflow"},
      {"1E99999999999999999999", "Overflow"},
      {"&H" + std::string(300, 'F'), "Overflow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reportOf([&] { numericReading(c.text); }), c.failure) << c.text;
  }
}

// The limits are not symmetric: -32768.5 lies halfway between -32769 and the even -32768 and still
// fits, while 32767.5 goes to the even 32768 and overflows.
TEST(ToInteger, RoundsHalvesToEvenAndOverflowsOutside16Bits) {
  struct Case {
    double x;
    int16_t n;
  } cases[] = {
      {0.5, 0},   {1.5, 2},         {2.5, 2},           {3.5, 4},         {-2.5, -2},
      {-1.5, -2}, {-0.5, 0},        {0.49, 0},          {2.51, 3},        {-2.51, -3},
      {7, 7},     {32767.4, 32767}, {-32768.5, -32768}, {-32768, -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(toInteger(c.x), c.n) << c.x;
  // NaN fails both comparisons of the range check, which is negated as a whole, so it throws
  // before the cast to int16_t.
  for (double x : {32767.5, 40000.0, -32768.6, -1e300, std::numeric_limits<double>::infinity(),
                   std::nan("")}) {
    EXPECT_EQ(reportOf([&] { toInteger(x); }), "Overflow") << x;
  }
}

}  // namespace
}  // namespace tavrin
