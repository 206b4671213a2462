/*
 * Builds the lines of a binary script that depend on run-time values, and joins the first header
 * line from its two pieces. The script marker is cut from that joined line, so the two can't drift
 * apart.
 */
#include "format/script_format.h"

#include "common/shared_tables.h"
#include "common/text.h"

namespace tavrin {

namespace {

// Read through a volatile pointer, the lead cannot be folded into the rest at compile
// time, and its terminating NUL keeps it apart from the rest in the program's data.
const char* const volatile kHeaderLead = "C";
constexpr std::string_view kHeaderRest = "LS:?STRING$(50,178):DEFINT A-Z 'Created by Tavrin! 6.1";

std::string digits(int64_t n) { return std::to_string(n); }

}  // namespace

std::string_view headerLead() { return kHeaderLead; }
std::string_view headerRest() { return kHeaderRest; }

std::string headerLine1() {
  std::string line(headerLead());
  line += kHeaderRest;
  return line;
}

std::string scriptMarker() {
  // Dropping the final "1" leaves a marker that ends in "6.", so a first line with another last
  // character there still matches.
  std::string marker = headerLine1();
  marker.pop_back();
  return marker;
}

std::string headerLine2(std::string_view baseName) {
  std::string name;
  for (char c : baseName) {
    // As a plain signed char, a byte from 128 up would be negative and pass for a control byte.
    auto byte = static_cast<unsigned char>(c);
    name.push_back(byte < 32 || c == kQuote ? '_' : c);
  }
  unhideName(name);
  // The lead ends in an opening quote and none is added to close it, so the name runs to the
  // line's end.
  return std::string(kNameLineLead) + name;
}

void unhideName(std::string& name) {
  // An empty name fails the test, so front() is never called on it.
  if (name.starts_with('.')) name.front() = '_';
}

// The order is that of the finished script: the checksum test stands fourth, between the decoder
// lines. For 4 bytes, 6 symbols and checksum 3, the first line begins "N=4:" and the fourth "?:IF
// C=3".
std::array<std::string, 8> trailerLines(int64_t byteCount, int symbolCount, int checksum) {
  auto text = [](std::string_view fixed) { return std::string(fixed); };
  return {
      text(kCountsLead) + digits(byteCount) + text(kCountsMiddle) + digits(symbolCount) +
          text(kCountsTail),
      text(kDecoderLines[0]),
      text(kDecoderLines[1]),
      text(kChecksumLead) + digits(checksum) + text(kChecksumTail),
      text(kDecoderLines[2]),
      text(kDecoderLines[3]),
      text(kDecoderLines[4]),
      text(kLastTrailerLine),
  };
}

std::string continuedLine(int nextPage) { return std::string(kContinuedLead) + digits(nextPage); }
std::string startLine(int page) { return std::string(kStartLead) + digits(page); }

std::string scriptPageFileName(std::string_view prefix, int64_t pageNumber) {
  return upperCase(std::string(prefix) + digits(pageNumber) + ".BAS");
}

}  // namespace tavrin
