// Tells what any line is in the two page formats: which line of a binary script or of a
// split message it is, and the page number it names. Writers and readers all ask this one
// classifier; what a reader then does with a line is its own rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin {

enum class PageLineKind : uint8_t {
  Other,  // no line of either format: text, mail, an empty line

  // Binary script.
  ScriptMarker,     // the first header line, which begins with the script marker; page 1
  ScriptName,       // the second header line, which names the rebuilt file
  ScriptAlphabet,   // the third header line
  ScriptData,       // a data line as the encoder writes it (see isStrictDataLine)
  ScriptCounts,     // the first trailer line, with the byte count and the symbol count
  ScriptDecoder,    // a trailer line without numbers, other than the last
  ScriptChecksum,   // the trailer line with the checksum
  ScriptEnd,        // the trailer's last line: the script ends after it
  ScriptStart,      // begins with "'>> Start: pg."
  ScriptContinued,  // begins with "'>> Continued on pg."
  Recovery,         // begins with "'>> Recovery": a line of a recovery page

  // Split message.
  BannerTop,         // begins with the closing banner mark "'______O_/__"
  BannerBottom,      // the snip banner's second line
  Creation,          // "'This file created by Tavrin! v6.1."
  MessageStart,      // begins with "'>>> Start of page"
  MessageContinued,  // begins with "'>>> Continued on page"

  // Any kind above behind a quote prefix (">", "> ", ">>", "> >", "| "): a copy in a
  // reply, which is no page line.
  Quoted,
};

struct PageLine {
  PageLineKind kind = PageLineKind::Other;
  // For ScriptStart, ScriptContinued, MessageStart and MessageContinued the number after
  // the lead (blanks before it passed over); 0 when no digits follow or more than
  // kMaxPageDigits do. 1 for ScriptMarker. For Quoted, the page of the line quoted.
  int32_t page = 0;
  // Bytes in front of the line proper: 1 for a Ctrl-Z that a page file saved with an end
  // mark left before the next page's first line, the quote prefix for Quoted, else 0.
  uint32_t lead = 0;

  bool operator==(const PageLine&) const = default;
};

// A page number of more digits than this is none: no capture has that many pages.
inline constexpr std::size_t kMaxPageDigits = 9;

// The first bytes of the lines of both formats, of quote prefixes and of a Ctrl-Z: a line
// that begins with any other byte (nearly every line of a text) is told without a call.
inline constexpr std::array<bool, 256> kPageLineFirstBytes = [] {
  std::array<bool, 256> bytes{};
  for (char c : std::string_view("CFTGNW?SIL'>|\x1A")) bytes[static_cast<unsigned char>(c)] = true;
  return bytes;
}();

// classifyPageLine for a line that begins with one of kPageLineFirstBytes.
PageLine classifyMarkedLine(std::string_view line);

// The kind of line and the page it names. The line may still carry its line end (CR LF,
// LF or CR) and trailing blanks, which change nothing; a leading blank makes it Other.
// A Ctrl-Z in front of a line of either format is passed over (lead 1); in front of any
// other line it is a byte of that line.
inline PageLine classifyPageLine(std::string_view line) {
  if (line.empty() || !kPageLineFirstBytes[static_cast<unsigned char>(line.front())]) return {};
  return classifyMarkedLine(line);
}

// True for a data line as the encoder writes it, once right-trimmed: "G" and a quote,
// 1 to 63 characters of the symbol alphabet or zero-run codes, and an optional closing
// quote.
bool isStrictDataLine(std::string_view line);

// The length of the quote prefix that line begins with, 0 for none: a run of ">", each
// optionally followed by one blank, and "| ", in any mix.
std::size_t quotePrefixLength(std::string_view line);

// The lead of a recovery page's lines.
inline constexpr std::string_view kRecoveryLead = "'>> Recovery";

}  // namespace tavrin
