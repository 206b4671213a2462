#include "extract/symbol_decoder.h"

#include <array>

#include "common/shared_tables.h"
#include "common/tavrin_error.h"
#include "format/script_format.h"
#include "textio/numeric_reading.h"

namespace tavrin {

namespace {

// The value of every byte as a symbol, -1 for a byte outside the alphabet.
constexpr std::array<int8_t, 256> kSymbolValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t v = 0; v < kSymbolAlphabet.size(); ++v) {
    values[static_cast<unsigned char>(kSymbolAlphabet[v])] = static_cast<int8_t>(v);
  }
  return values;
}();

// value \ 2^bits, rounded towards zero as integer division is.
int shiftedDown(int value, int bits) {
  return value >= 0 ? value >> bits : value / kPowersOfTwo[static_cast<std::size_t>(bits)];
}

}  // namespace

void fetchSymbol(SymbolDecoder& decoder) {
  if (decoder.fetched == INT16_MAX) throw TavrinError(kOverflow, "while decoding");
  ++decoder.fetched;
  auto index = static_cast<std::size_t>(decoder.fetched);
  // Past the end the empty text is looked up, and it is found at the first position.
  decoder.symbol = index > decoder.symbols.size()
                       ? 0
                       : kSymbolValues[static_cast<unsigned char>(decoder.symbols[index - 1])];
  // With T = -1 the sum can be -2, which the checksum turns into 254.
  decoder.checksum = static_cast<int16_t>(nextChecksum(decoder.checksum, decoder.symbol));
}

uint8_t decodeByte(SymbolDecoder& decoder, bool& freshSymbol) {
  freshSymbol = decoder.bitsLeft == 0;
  if (freshSymbol) {
    fetchSymbol(decoder);
    decoder.bitsLeft = 6;
  }
  // The unused high bits of the current symbol, then the next symbol's bits above them.
  int w = shiftedDown(decoder.symbol, 6 - decoder.bitsLeft);
  fetchSymbol(decoder);
  w = (kPowersOfTwo[decoder.bitsLeft] * decoder.symbol) | w;
  decoder.bitsLeft = static_cast<int16_t>(decoder.bitsLeft - 2);
  return static_cast<uint8_t>(w & 255);
}

float barFactor(int16_t byteCount) {
  if (byteCount == 0) throw TavrinError(kDivisionByZero, "while decoding");
  return static_cast<float>(50.0 / byteCount);
}

int barWidth(int16_t a, float factor) {
  // A single-precision value times a single-precision factor stays single precision.
  float width = static_cast<float>(a) * factor;
  return toInteger(width);
}

}  // namespace tavrin
