// The two transfer encodings that mail puts on a body, undone: quoted-printable one line at
// a time, base64 as a stream. Both say when the text was not valid for its encoding, which
// the mail reader takes as a body saved already decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// What one line of a quoted-printable body decoded to.
struct QuotedPrintableLine {
  bool softBreak = false;  // it ended in "=": its line end is no part of the text
  bool valid = true;       // false: over 78 characters, or an "=" not followed by two hex
                           // digits or the line's end (that "=" is kept as it stands)
};

// Appends the decoded bytes of line (without its line end) to out. Blanks at the end of the
// line are dropped, as transports add them; "=20" there keeps its blank. Hex digits may be
// lower case.
QuotedPrintableLine decodeQuotedPrintableLine(std::string_view line, std::string& out);

// The longest quoted-printable line read as encoded, the "=" of a soft break included: the
// encoding allows 76 characters, and Python's email writes 78, the line length mail keeps to.
inline constexpr std::size_t kMaxQuotedPrintableLine = 78;

// True for a line without "=" that decodeQuotedPrintableLine gives back as it stands, valid
// and with its line end: no blank at its end, not over kMaxQuotedPrintableLine.
inline bool isLiteralQuotedPrintableLineWithoutEquals(std::string_view line) {
  return line.size() <= kMaxQuotedPrintableLine &&
         (line.empty() || (line.back() != ' ' && line.back() != '\t'));
}

// A base64 body as a stream of text in pieces of any size.
class Base64Decoder {
 public:
  // Appends the bytes decoded from text to out. Line ends and blanks are passed over; so is
  // any other character outside the alphabet, which makes the body invalid. Decoding ends at
  // the first "=": nothing after it is read.
  void take(std::string_view text, std::string& out);
  // The last bytes of a body whose padding is missing.
  void finish(std::string& out);
  bool valid() const { return valid_; }

 private:
  uint32_t bits_ = 0;  // the symbols of the quantum being read, 6 bits each
  int symbols_ = 0;    // how many of them, 0 to 3
  bool ended_ = false;
  bool valid_ = true;
};

}  // namespace tavrin
