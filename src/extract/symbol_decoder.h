// Turns the symbol string of a binary script back into bytes with the same 16-bit integer
// arithmetic as the script's own decoder, keeping the running checksum, and says how
// wide the progress bar is after a byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin {

struct SymbolDecoder {
  std::string_view symbols;  // the expanded content of every data line; must outlive this
  int16_t fetched = 0;       // symbols fetched so far
  int16_t symbol = 0;        // value of the symbol fetched last
  int16_t bitsLeft = 0;      // bits of that symbol not used yet: 0, 6, 4 or 2
  int16_t checksum = 0;      // running checksum over every symbol fetched
};

// Fetches the next symbol into `symbol` and adds it to the checksum. A character outside
// the alphabet has the value -1; past the end of the string the value is 0. Throws
// "Overflow" when the count of symbols fetched would pass 32767.
void fetchSymbol(SymbolDecoder& decoder);

// Assembles the next byte from the symbols. Sets freshSymbol when the byte began by
// fetching a new symbol with all 6 of its bits unused (bytes 1, 4, 7, ...).
uint8_t decodeByte(SymbolDecoder& decoder, bool& freshSymbol);

// 50 / byteCount rounded to single precision; throws "Division by zero" for 0.
float barFactor(int16_t byteCount);

// Characters of the bar after byte number a: a times the factor, halves to even.
int barWidth(int16_t a, float factor);

}  // namespace tavrin
