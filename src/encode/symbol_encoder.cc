#include "encode/symbol_encoder.h"

#include "common/shared_tables.h"

namespace tavrin {

namespace {

// The run code for q zero symbols, q from 2 to 9.
char zeroRunCode(int q) { return kZeroRunCodes[static_cast<std::size_t>(q - 2)]; }

// Writes a held-back run of n zero symbols as "a" or its code.
void appendRun(std::string& line, int n) {
  line.push_back(n == 1 ? kSymbolAlphabet[0] : zeroRunCode(n));
}

// A full line goes out; a line one character over keeps that character for the next.
// Out of line: it runs once in 65 characters, and the per-symbol path stays short.
[[gnu::noinline]] void cutLine(SymbolEncoder& encoder) {
  std::string& line = encoder.currentLine;
  if (line.size() == kDataLineLength) {
    encoder.putLine(line);
    line.resize(kDataLineLead.size());
    return;
  }
  char carried = line[kDataLineLength];
  line.resize(kDataLineLength);
  encoder.putLine(line);
  line.resize(kDataLineLead.size());
  line.push_back(carried);
}

// The body of emitSymbol, inlined into the per-byte loop. flush: the final symbol, which
// is written even when it is a zero.
inline void putSymbol(SymbolEncoder& encoder, int symbol, bool flush) {
  ++encoder.symbolCount;
  // Symbols and the checksum are never negative here: unsigned shifts do the division.
  const unsigned sum = static_cast<unsigned>(encoder.checksum + symbol) * 2u;
  encoder.checksum = static_cast<int>((sum >> 8) + (sum & 255u));
  std::string& line = encoder.currentLine;
  if (symbol == 0 && !flush) {
    if (encoder.zeroRun == 9) {
      appendRun(line, 9);
      encoder.zeroRun = 1;
    } else {
      ++encoder.zeroRun;
    }
  } else {
    if (encoder.zeroRun > 0) appendRun(line, encoder.zeroRun);
    line.push_back(kSymbolAlphabet[static_cast<std::size_t>(symbol)]);
    encoder.zeroRun = 0;
  }
  if (line.size() >= kDataLineLength) cutLine(encoder);
}

}  // namespace

void addByte(SymbolEncoder& encoder, int value) {
  int bits = encoder.bitBuffer + (value << encoder.pendingBits);
  int pending = encoder.pendingBits + 8;
  do {
    putSymbol(encoder, bits & 63, false);
    bits >>= 6;
    pending -= 6;
  } while (pending > 5);
  encoder.bitBuffer = bits;
  encoder.pendingBits = pending;
}

void emitSymbol(SymbolEncoder& encoder, int symbol) {
  putSymbol(encoder, symbol, encoder.pendingBits < 0);
}

void finish(SymbolEncoder& encoder) {
  if (encoder.pendingBits > 0) {
    encoder.pendingBits = -1;
    emitSymbol(encoder, encoder.bitBuffer);
  }
  // The held-back run is written without a line cut: the line may reach 65 here.
  if (encoder.zeroRun > 0) {
    appendRun(encoder.currentLine, encoder.zeroRun);
    encoder.zeroRun = 0;
  }
  if (encoder.currentLine.size() > kDataLineLead.size()) {
    encoder.currentLine.push_back(kQuote);
    encoder.putLine(encoder.currentLine);
    encoder.currentLine.resize(kDataLineLead.size());
  }
}

}  // namespace tavrin
