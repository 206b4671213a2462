/*
 * Pins the shared tables by position and value, so that a moved or changed entry fails here.
 */
#include "common/shared_tables.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(SharedTables, AlphabetHasItsFixedPlaces) {
  ASSERT_EQ(kSymbolAlphabet.size(), 64u);
  EXPECT_EQ(kSymbolAlphabet[26], 'A');
  EXPECT_EQ(kSymbolAlphabet[52], '0');
  EXPECT_EQ(kSymbolAlphabet[63], '$');
  for (int v = 0; v < 64; ++v) EXPECT_EQ(symbolValue(kSymbolAlphabet[v]), v);
  // Among these bytes outside the alphabet are "(" to "/", the eight run codes checked below.
  for (unsigned char c : std::string_view("()*+,-./\"' _=\xB3")) {
    EXPECT_EQ(symbolValue(c), -1) << c;
  }
}

TEST(SharedTables, PowersStopAt64AndRunCodesStandForTwoToNine) {
  EXPECT_EQ(kPowersOfTwo.size(), 7u);
  EXPECT_EQ(kPowersOfTwo[6], 64);
  ASSERT_EQ(kZeroRunCodes.size(), 8u);
  // q = 2 gives 40, which is "(", and q = 9 gives 47, "/".
  for (int q = 2; q <= 9; ++q) EXPECT_EQ(kZeroRunCodes[q - 2], static_cast<char>(q + 38));
  EXPECT_EQ(static_cast<unsigned char>(kSpinnerChars[0]), 179);
}

}  // namespace
}  // namespace tavrin
