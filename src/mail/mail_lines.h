// The input of the mail reader cut into lines by the program's rules (CR LF, CR or LF),
// with each line's place in the input; a line longer than the buffer comes in pieces, so
// that no line, however long, is ever held whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/file_system.h"

namespace tavrin {

struct LinePiece {
  std::string_view text;   // the bytes of the line in this piece, without its line end
  std::string_view end;    // the line end; empty for a piece more of the line follows, and
                           // for the last line of an input that ends without one
  int64_t offset = 0;      // the 0-based input offset of text's first byte
  int64_t line = 0;        // the 1-based number of the line
  bool lineStart = false;  // the piece begins its line
  bool lineEnd = false;    // the line ends with the piece
  bool whole() const { return lineStart && lineEnd; }
  int64_t after() const {
    return offset + static_cast<int64_t>(text.size()) + static_cast<int64_t>(end.size());
  }
};

// Which lines MailLines::skipLines passes over: none that begins with a byte of firsts, and
// no empty line that the line after it begins with a byte of afterEmpty (or whose next line
// is not yet in the buffer). CR and LF in firsts mean nothing: an empty line is told by
// afterEmpty alone.
class SkipRule {
 public:
  SkipRule(std::string_view firsts, std::string_view afterEmpty);
  bool stopsAt(char first) const { return firsts_[static_cast<unsigned char>(first)]; }
  bool stopsAfterEmpty(char next) const { return afterEmpty_[static_cast<unsigned char>(next)]; }
  // The bytes, for passing over many bytes at a time.
  const std::string& firstBytes() const { return firstBytes_; }
  const std::string& afterEmptyBytes() const { return afterEmptyBytes_; }
  // Passes over lines 64 bytes at a time by this rule where the processor can and the rule
  // marks few enough bytes; null otherwise.
  using WideSkip = const char* (*)(const char* at, const char* end, const SkipRule& rule,
                                   int64_t& lines);
  WideSkip wideSkip() const { return wide_; }

 private:
  WideSkip wide_ = nullptr;
  std::array<bool, 256> firsts_{};
  std::array<bool, 256> afterEmpty_{};
  std::string firstBytes_;
  std::string afterEmptyBytes_;
};

class MailLines {
 public:
  // bufferSize: the longest piece.
  explicit MailLines(File& input, std::size_t bufferSize = 64 * 1024);
  // The next piece, valid until the next call; false at the end of the input.
  bool next(LinePiece& piece);
  // At the start of a line: passes over the whole lines ahead in the buffer that the rule
  // lets pass, and gives them as one view, valid until the next call (empty when none was
  // passed over).
  std::string_view skipLines(const SkipRule& rule);
  // The same in a quoted-printable body, where only lines that decode to themselves (no
  // "=", no blank at the end, not too long) are passed over.
  std::string_view skipLiteralQuotedPrintable(const SkipRule& rule);
  // The 0-based input offset of the next byte to be given.
  int64_t offset() const { return bufferOffset_ + static_cast<int64_t>(begin_); }

 private:
  void fill();
  // skipLines, or with QuotedPrintable skipLiteralQuotedPrintable.
  template <bool QuotedPrintable>
  std::string_view passLines(const SkipRule& rule);

  File& input_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  int64_t bufferOffset_ = 0;  // the input offset of buffer_[0]
  bool eof_ = false;
  bool atLineStart_ = true;
  int64_t line_ = 0;
};

}  // namespace tavrin
