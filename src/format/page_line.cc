/*
 * Tells the lines of message pages and script pages from ordinary text, each line by itself with
 * no memory of those before. classifyMarkedLine takes off the line end and then one Ctrl-Z or a
 * quote prefix, if there is either, and hands the rest to plainLine. That picks candidates by the
 * first two characters and confirms them by comparing fixed text or checking digits and data
 * characters. A line that fails the confirmation counts as text.
 */
#include "format/page_line.h"

#include <array>

#include "common/shared_tables.h"
#include "common/text.h"
#include "format/message_format.h"
#include "format/script_format.h"

namespace tavrin {

namespace {

constexpr char kCtrlZ = '\x1A';
// The closing quote is not counted in this: isStrictDataLine takes it off before it measures.
constexpr std::size_t kMaxDataContent = kDataLineLength - kDataLineLead.size();

// The page-break leads without the blank that the writers put after them.
constexpr std::string_view kStartText = kStartLead.substr(0, kStartLead.size() - 1);
constexpr std::string_view kContinuedText = kContinuedLead.substr(0, kContinuedLead.size() - 1);

// For every byte, whether it may stand in a data line's content.
constexpr std::array<bool, 256> kDataChars = [] {
  // Indexed through unsigned char here and at the look-up, because a plain char may be negative.
  std::array<bool, 256> chars{};
  for (char c : kSymbolAlphabet) chars[static_cast<unsigned char>(c)] = true;
  for (char c : kZeroRunCodes) chars[static_cast<unsigned char>(c)] = true;
  return chars;
}();

std::string_view withoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The number after lead (blanks before it passed over); 0 when there are no digits or too
// many.
int32_t numberAfter(std::string_view line, std::size_t leadSize) {
  // The caller must have matched the lead already; only its length is used here.
  std::string_view rest = leftTrim(line.substr(leadSize));
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // Tested before the arithmetic, so that a long run of digits never reaches the int32_t. What
  // follows the digits does not matter: " 12." gives 12.
  if (digits == 0 || digits > kMaxPageDigits) return 0;
  int32_t n = 0;
  for (char c : rest.substr(0, digits)) n = n * 10 + (c - '0');
  return n;
}

// True when line, right-trimmed, is lead + digits + tail.
bool isNumbered(std::string_view line, std::string_view lead, std::string_view tail) {
  if (!line.starts_with(lead)) return false;
  std::string_view rest = rightTrim(line).substr(lead.size());
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return digits > 0 && rest.substr(digits) == tail;
}

// T1: "N=" n ":K=255:IF LEN(C$)<>" k " THEN ?"Bad script!":END".
bool isCountsLine(std::string_view line) {
  if (!line.starts_with(kCountsLead)) return false;
  std::size_t middle = line.find(kCountsMiddle);
  // Equality would mean that no digit stands between the lead and the middle.
  if (middle == std::string_view::npos || middle == kCountsLead.size()) return false;
  for (char c : line.substr(kCountsLead.size(), middle - kCountsLead.size())) {
    if (c < '0' || c > '9') return false;
  }
  // The second number is checked from the middle part on, as if that were the lead of a line of
  // its own.
  return isNumbered(line.substr(middle), kCountsMiddle, kCountsTail);
}

bool isDecoderLine(std::string_view trimmed) {
  for (std::string_view fixed : kDecoderLines) {
    if (trimmed == fixed) return true;
  }
  return false;
}

bool isScriptMarkerLine(std::string_view line) {
  // Compared in its two pieces, as it is held.
  const std::string_view lead = headerLead();
  // The last character of the rest is left out of the comparison, and anything may follow, so this
  // is a test of the beginning only.
  const std::string_view rest = headerRest().substr(0, headerRest().size() - 1);
  return line.size() >= lead.size() + rest.size() && line.starts_with(lead) &&
         line.substr(lead.size()).starts_with(rest);
}

PageLine apostropheLine(std::string_view line) {
  using enum PageLineKind;
  // The second character picks the family, so that an ordinary comment line costs few comparisons.
  // A lone apostrophe gives '\0' and matches none.
  const char second = line.size() > 1 ? line[1] : '\0';
  if (second == '>') {
    if (line.starts_with(kStartText)) return {ScriptStart, numberAfter(line, kStartText.size())};
    if (line.starts_with(kContinuedText)) {
      return {ScriptContinued, numberAfter(line, kContinuedText.size())};
    }
    if (line.starts_with(kRecoveryLead)) return {Recovery};
    if (line.starts_with(kPageMarker)) return {MessageStart, numberAfter(line, kPageMarker.size())};
    if (line.starts_with(kContinuationMarker)) {
      return {MessageContinued, numberAfter(line, kContinuationMarker.size())};
    }
  } else if (second == kClosingBannerMark[1]) {
    // The top banner line is known by its first 12 characters, whereas the bottom line and the
    // creation line must match whole, trailing blanks aside.
    if (line.starts_with(kClosingBannerMark)) return {BannerTop};
  } else if (second == kSnipBannerBottom[1]) {
    if (rightTrim(line) == kSnipBannerBottom) return {BannerBottom};
  } else if (second == kCreationLine[1]) {
    if (rightTrim(line) == kCreationLine) return {Creation};
  }
  return {};
}

// The kind of a line without its line end, Ctrl-Z and quotes aside.
PageLine plainLine(std::string_view line) {
  using enum PageLineKind;
  if (line.empty()) return {};
  // The script's own lines are told from text by their first two characters already.
  const char second = line.size() > 1 ? line[1] : '\0';
  switch (line.front()) {
    case '\'':
      return apostropheLine(line);
    case 'C':  // "CLS:..."
      if (second == 'L' && isScriptMarkerLine(line)) return {ScriptMarker, 1};
      break;
    case 'F':  // "FOR A=0 ..." and "FOR A=1 ..."
      if (second != 'O') break;
      // Both kinds of line begin with "FOR A=", so the name line is told by its lead and the
      // decoder line by its whole text.
      if (line.starts_with(kNameLineLead)) return {ScriptName};
      if (rightTrim(line) == kDecoderLines[0]) return {ScriptDecoder};
      break;
    case 'T':  // "T$=..."
      if (second == '$' && rightTrim(line) == kHeaderLine3) return {ScriptAlphabet};
      break;
    case 'G':  // data lines and "G:I=I+1..."
      if (second == '"' && isStrictDataLine(line)) return {ScriptData};
      if (second == ':' && rightTrim(line) == kDecoderLines[2]) return {ScriptDecoder};
      break;
    case 'N':  // "N=..."
      if (second == '=' && isCountsLine(line)) return {ScriptCounts};
      break;
    case '?':  // "?:IF C=..."
      if (second == ':' && isNumbered(line, kChecksumLead, kChecksumTail)) return {ScriptChecksum};
      break;
    case 'L':  // "LOOP ..."
      if (second == 'O' && rightTrim(line) == kLastTrailerLine) return {ScriptEnd};
      break;
    case 'W':  // "W=T...", "SUB G(...", "IF S THEN..."
    case 'S':
    case 'I':
      // A coarse filter that also lets through mixed pairs such as "WU"; the comparison with the
      // whole decoder lines decides.
      if ((second == '=' || second == 'U' || second == 'F') && isDecoderLine(rightTrim(line))) {
        return {ScriptDecoder};
      }
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

bool isStrictDataLine(std::string_view line) {
  line = rightTrim(line);
  if (!line.starts_with(kDataLineLead)) return false;
  std::string_view content = line.substr(kDataLineLead.size());
  // One closing quote is optional and comes off before the content is measured and checked; a line
  // with nothing between lead and quote is refused.
  if (content.ends_with(kQuote)) content.remove_suffix(1);
  if (content.empty() || content.size() > kMaxDataContent) return false;
  for (char c : content) {
    if (!kDataChars[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Counts the bytes of nested quote marks at the start. A ">" may stand with or without a blank
// after it, but a "|" needs one: "> >| x" gives 5, ">>x" gives 2 and "|x" gives 0.
std::size_t quotePrefixLength(std::string_view line) {
  std::size_t at = 0;
  for (;;) {
    if (at < line.size() && line[at] == '>') {
      ++at;
      if (at < line.size() && line[at] == ' ') ++at;
    } else if (at + 1 < line.size() && line[at] == '|' && line[at + 1] == ' ') {
      at += 2;
    } else {
      return at;
    }
  }
}

// The line must hold at least one character besides its line end, because front() is read without
// a test.
PageLine classifyMarkedLine(std::string_view line) {
  line = withoutLineEnd(line);
  switch (line.front()) {
    case kCtrlZ: {
      // Goes straight to plainLine, so a quote prefix behind a Ctrl-Z is not looked for and such a
      // line stays text.
      PageLine rest = plainLine(line.substr(1));
      if (rest.kind == PageLineKind::Other) return {};
      rest.lead = 1;
      return rest;
    }
    case '>':
    case '|': {
      const std::size_t quote = quotePrefixLength(line);
      // Happens for a "|" with no blank after it.
      if (quote == 0) return {};
      const PageLine quoted = plainLine(line.substr(quote));
      if (quoted.kind == PageLineKind::Other) return {};
      // The kind of the quoted line is given up, but its page number and the length of the prefix
      // are kept: "> '>>> Start of page 3." gives Quoted, 3 and 2.
      return {PageLineKind::Quoted, quoted.page, static_cast<uint32_t>(quote)};
    }
    default:
      return plainLine(line);
  }
}

}  // namespace tavrin
