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

void addBytes(SymbolEncoder& encoder, std::string_view bytes) {
  unsigned bits = static_cast<unsigned>(encoder.bitBuffer);
  int pending = encoder.pendingBits;
  int count = encoder.symbolCount;
  unsigned checksum = static_cast<unsigned>(encoder.checksum);
  int run = encoder.zeroRun;
  // A symbol adds at most two characters (a held-back run and itself) to a line shorter
  // than kDataLineLength, and the line is cut as soon as it reaches that length.
  char line[kDataLineLength + 2];
  std::size_t length = encoder.currentLine.size();
  encoder.currentLine.copy(line, length);
  for (const char byte : bytes) {
    bits += static_cast<unsigned>(static_cast<unsigned char>(byte)) << pending;
    pending += 8;
    do {
      const unsigned symbol = bits & 63u;
      bits >>= 6;
      pending -= 6;
      ++count;
      const unsigned sum = (checksum + symbol) * 2u;
      checksum = (sum >> 8) + (sum & 255u);
      if (symbol == 0) {
        if (run == 9) {
          line[length++] = zeroRunCode(9);
          run = 1;
        } else {
          ++run;
        }
      } else {
        if (run > 0) line[length++] = run == 1 ? kSymbolAlphabet[0] : zeroRunCode(run);
        line[length++] = kSymbolAlphabet[symbol];
        run = 0;
      }
      if (length >= kDataLineLength) {
        encoder.symbolCount = count;
        encoder.checksum = static_cast<int>(checksum);
        encoder.zeroRun = run;
        encoder.currentLine.assign(line, length);
        cutLine(encoder);
        length = encoder.currentLine.size();
        encoder.currentLine.copy(line, length);
      }
    } while (pending > 5);
  }
  encoder.bitBuffer = static_cast<int>(bits);
  encoder.pendingBits = pending;
  encoder.symbolCount = count;
  encoder.checksum = static_cast<int>(checksum);
  encoder.zeroRun = run;
  encoder.currentLine.assign(line, length);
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
