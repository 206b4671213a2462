#include "extract/symbol_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tavrin_error.h"

namespace tavrin {
namespace {

TEST(SymbolDecoderTest, DecodesBytesAndChecksum) {
  struct Case {
    const char* symbols;
    int byteCount;
    std::vector<int> bytes;
    int checksum;
  };
  const std::vector<Case> cases = {
      {"aaaa$d", 4, {0, 0, 0, 255}, 3},
      {"Hj2y", 3, {97, 98, 99}, 99},
      // "?" is outside the alphabet and counts as -1: -1 \ 1 is -1, so the byte is 255,
      // and the checksum goes (0 - 1) * 2 = -2 -> 254, then 508 -> 1 + 252.
      {"?a", 1, {255}, 253},
      // The -1 gives its high bits to the second byte: -1 \ 4 is 0 (towards zero), so the
      // bytes are 192 (64 * -1 AND 255) and 0; checksum 0, 254, 253, 251.
      {"a?aa", 3, {192, 0, 0}, 251},
      // The third symbol lies past the end of the string and counts as 0.
      {"ab", 2, {64, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbols);
    SymbolDecoder decoder;
    decoder.symbols = c.symbols;
    std::vector<int> bytes;
    for (int a = 1; a <= c.byteCount; ++a) {
      bool fresh = false;
      bytes.push_back(decodeByte(decoder, fresh));
    }
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(decoder.checksum, c.checksum);
  }
}

TEST(SymbolDecoderTest, EveryThirdByteStartsOnAFreshSymbol) {
  SymbolDecoder decoder;
  decoder.symbols = "abcdefghij";
  std::vector<bool> fresh;
  for (int a = 1; a <= 7; ++a) {
    bool f = false;
    decodeByte(decoder, f);
    fresh.push_back(f);
  }
  EXPECT_EQ(fresh, (std::vector<bool>{true, false, false, true, false, false, true}));
  EXPECT_EQ(decoder.fetched, 10);
}

TEST(SymbolDecoderTest, FetchCountIsSixteenBit) {
  SymbolDecoder decoder;
  decoder.fetched = 32766;
  fetchSymbol(decoder);
  EXPECT_EQ(decoder.fetched, 32767);
  EXPECT_EQ(decoder.symbol, 0);
  try {
    fetchSymbol(decoder);
    FAIL() << "no overflow";
  } catch (const TavrinError& e) {
    EXPECT_EQ(e.message(), kOverflow);
  }
}

TEST(SymbolDecoderTest, BarWidthRoundsHalvesToEven) {
  struct Case {
    int byteCount;
    int a;
    int width;
  };
  const std::vector<Case> cases = {
      {4, 1, 12},     {4, 4, 50},    // 12.5 goes to 12
      {100, 1, 0},    {100, 4, 2},   // 0.5 goes to 0
      {100, 7, 4},    {100, 13, 6},  // 3.5 to 4, 6.5 to 6
      {100, 100, 50}, {3, 1, 17},    // 16.67 rounds up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.byteCount << " A=" << c.a);
    EXPECT_EQ(barWidth(static_cast<int16_t>(c.a), barFactor(static_cast<int16_t>(c.byteCount))),
              c.width);
  }
  EXPECT_THROW(barFactor(0), TavrinError);
}

}  // namespace
}  // namespace tavrin
