// The symbol stream of a binary script: bytes packed into 6-bit symbols (least
// significant bit first), written as alphabet characters with runs of zero symbols
// shortened, cut into 65-character data lines, with the symbol count and checksum kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "format/script_format.h"

namespace tavrin {

struct SymbolEncoder {
  // Receives every finished data line at once and in order.
  std::function<void(std::string_view)> putLine;

  int bitBuffer = 0;    // bits not yet emitted, the oldest in the least significant place
  int pendingBits = 0;  // valid bits in bitBuffer; -1 while the final symbol is emitted
  int symbolCount = 0;  // symbols emitted, zero symbols inside run codes included
  int checksum = 0;     // 0 to 255, over every symbol in order
  int zeroRun = 0;      // zero symbols held back, 0 to 9
  std::string currentLine = freshLine();

  static std::string freshLine() {
    std::string line(kDataLineLead);
    line.reserve(kDataLineLength + 1);
    return line;
  }
};

// The next input byte, 0 to 255.
void addByte(SymbolEncoder& encoder, int value);
// The next input bytes, as addByte of each in turn: the encoder's state stays in registers
// for the whole block, and the data line grows in a local buffer.
void addBytes(SymbolEncoder& encoder, std::string_view bytes);
// One symbol, 0 to 63: counted, checksummed, written (or held back when it is a zero)
// and the line cut at 65 characters.
void emitSymbol(SymbolEncoder& encoder, int symbol);
// After the last byte: emits the partial last symbol, writes a held-back run and hands
// over the last data line (closed by a quote) if anything is left in it.
void finish(SymbolEncoder& encoder);

}  // namespace tavrin
