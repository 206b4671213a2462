#include "extract/symbol_decoder.h"

#include "common/shared_tables.h"
#include "common/tavrin_error.h"
#include "encode/symbol_encoder.h"
#include "textio/numeric_reading.h"

namespace tavrin {

void fetchSymbol(SymbolDecoder& decoder) {
  if (decoder.fetched == INT16_MAX) throw TavrinError(kOverflow, "while decoding");
  ++decoder.fetched;
  auto index = static_cast<std::size_t>(decoder.fetched);
  // Past the end the empty text is looked up, and it is found at the first position.
  decoder.symbol = index > decoder.symbols.size()
                       ? 0
                       : static_cast<int16_t>(
                             symbolValue(static_cast<unsigned char>(decoder.symbols[index - 1])));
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
  int w = decoder.symbol / kPowersOfTwo[6 - decoder.bitsLeft];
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
