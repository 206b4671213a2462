#include "split/line_wrapper.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/shared_tables.h"
#include "common/tavrin_error.h"
#include "common/text.h"
#include "common/utf8.h"
#include "format/line_marks.h"

namespace tavrin {
namespace {

constexpr std::string_view kQuoteLead = "\"";
constexpr std::string_view kCommentLead = "'";
// The comment lead with the protecting lead before it.
constexpr std::string_view kProtectedCommentLead = "-'";
// The lowest column a cut that keeps its kind can fall on, so that a piece keeps at least
// three characters of the line; and the lowest for the string form that any text takes.
constexpr std::size_t kLowestCut = 4;
constexpr std::size_t kLowestStringFormCut = 2;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The text of one cutting pass: the mark added by the previous cut (if any) followed by
// the rest of the line. Columns are 1-based in that joined text.
struct PassText {
  std::string_view lead;
  std::string_view rest;

  std::size_t size() const { return lead.size() + rest.size(); }
  char at(std::size_t column) const {
    return column <= lead.size() ? lead[column - 1] : rest[column - 1 - lead.size()];
  }
  bool remAt(std::size_t column) const {
    if (column + 3 > size()) return false;
    return upperAscii(at(column)) == 'R' && upperAscii(at(column + 1)) == 'E' &&
           upperAscii(at(column + 2)) == 'M' && at(column + 3) == ' ';
  }
};

enum class CutKind { Plain, String, Comment };

std::size_t cutColumn(const PassText& pass) {
  for (std::size_t column = kWrapWidth; column >= kCutWindowFirst; --column) {
    if (pass.at(column) == ' ') return column;
  }
  return kWrapWidth;
}

// True when column lies inside a valid UTF-8 sequence that begins before it: a cut there
// would split a character. The lead of a pass is ASCII, so a sequence lies in the rest.
bool insideUtf8(const PassText& pass, std::size_t column) {
  if (column <= pass.lead.size()) return false;
  const std::string_view rest = pass.rest;
  const std::size_t i = column - 1 - pass.lead.size();
  if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return false;
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    const auto b = static_cast<unsigned char>(rest[i - back]);
    if ((b & 0xC0) == 0x80) continue;
    std::size_t length = 0;
    return decodeCharacter(rest, i - back, length) != kInvalidCharacter && length > back;
  }
  return false;
}

// A cut column whose piece the filter joins again in the piece's own kind: the greatest
// column no greater than cut, at least kLowestCut, after a column that is neither a blank
// (the piece would read as a whole line) nor "+" (it would read as a string piece), and not
// inside a UTF-8 character. 0 when there is none.
std::size_t joinableCut(const PassText& pass, std::size_t cut) {
  for (std::size_t column = cut; column >= kLowestCut; --column) {
    const char before = pass.at(column - 1);
    if (before != ' ' && before != '+' && !insideUtf8(pass, column)) return column;
  }
  return 0;
}

// The cut of the string form, which the filter joins whatever the text: the greatest column
// no greater than cut, at least kLowestStringFormCut, not inside a UTF-8 character.
std::size_t stringFormCut(const PassText& pass, std::size_t cut) {
  std::size_t column = cut;
  while (column > kLowestStringFormCut && insideUtf8(pass, column)) --column;
  return column;
}

bool isRemStart(char r, char e) { return (r == 'R' || r == 'r') && (e == 'E' || e == 'e'); }

// The first byte of rest[i, end) that can end a plain stretch: a quote, an apostrophe, or an
// R with an E after it in either case, which may begin REM (the E may lie at end). end when
// there is none. Sixteen bytes at a time where the processor can.
std::size_t nextKindByte(std::string_view rest, std::size_t i, std::size_t end) {
  const char* data = rest.data();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8(kQuote), apostrophe = _mm_set1_epi8('\'');
  const __m128i lowerCase = _mm_set1_epi8(0x20);
  const __m128i r = _mm_set1_epi8('r'), e = _mm_set1_epi8('e');
  // The byte after each of the sixteen is loaded as well: 17 bytes must lie in rest.
  for (; i < end && i + 17 <= rest.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    const __m128i rem = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v, lowerCase), r),
                                      _mm_cmpeq_epi8(_mm_or_si128(next, lowerCase), e));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apostrophe)), rem);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (end - i < 16) mask &= (1u << (end - i)) - 1;
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < end; ++i) {
    const char c = data[i];
    if (c == kQuote || c == '\'' || (i + 1 < rest.size() && isRemStart(c, data[i + 1]))) return i;
  }
  return end;
}

// Scans columns 1 to cut, the cut column included, for a comment start outside a string
// literal; otherwise the cut lies in a literal when an odd number of quotes came before.
// The lead goes column by column; the rest, which is nearly all of it, jumps from one byte
// that matters to the next.
CutKind cutKind(const PassText& pass, std::size_t cut) {
  bool inString = false;
  const std::size_t leadColumns = std::min(cut, pass.lead.size());
  for (std::size_t column = 1; column <= leadColumns; ++column) {
    char c = pass.at(column);
    if (c == kQuote) {
      inString = !inString;
    } else if (!inString && (c == '\'' || pass.remAt(column))) {
      return CutKind::Comment;
    }
  }
  const std::string_view rest = pass.rest;
  const std::size_t end = cut - leadColumns;  // rest[0, end) are the columns after the lead
  std::size_t i = 0;
  while (i < end) {
    if (inString) {
      const void* quote = std::memchr(rest.data() + i, kQuote, end - i);
      if (quote == nullptr) return CutKind::String;
      i = static_cast<std::size_t>(static_cast<const char*>(quote) - rest.data()) + 1;
      inString = false;
      continue;
    }
    // Outside a literal only a quote, an apostrophe or the start of REM matter.
    i = nextKindByte(rest, i, end);
    if (i == end) break;
    const char c = rest[i];
    if (c == kQuote) {
      inString = true;
    } else if (c == '\'' || pass.remAt(pass.lead.size() + i + 1)) {
      return CutKind::Comment;
    }
    ++i;
  }
  return inString ? CutKind::String : CutKind::Plain;
}

}  // namespace

std::string WrappedLine::text() const {
  std::string line;
  line.reserve(size());
  line.append(lead).append(body).append(tail);
  return line;
}

std::string expandTabs(std::string text, int tabWidth) {
  if (tabWidth == kKeepTabs || text.find('\t') == std::string::npos) return text;
  std::string expanded;
  expandTabs(text, tabWidth, expanded);  // a text with a tab is expanded into `expanded`
  return expanded;
}

std::string_view expandTabs(std::string_view text, int tabWidth, std::string& storage) {
  if (tabWidth == kKeepTabs) return text;
  std::size_t first = text.find('\t');
  if (first == std::string_view::npos) return text;
  const std::size_t width = static_cast<std::size_t>(std::max(tabWidth, 1));
  std::string& expanded = storage;
  expanded.clear();
  expanded.reserve(text.size() + width * 4);
  std::size_t from = 0;
  for (std::size_t tab = first; tab != std::string_view::npos; tab = text.find('\t', from)) {
    expanded.append(text, from, tab - from);
    expanded.append(width - expanded.size() % width, ' ');
    from = tab + 1;
  }
  expanded.append(text.substr(from));
  return expanded;
}

void wrapLine(std::string_view text, std::vector<WrappedLine>& lines) {
  lines.clear();
  PassText pass{{}, text};
  while (pass.size() > kWrapWidth) {
    const std::size_t window = cutColumn(pass);
    std::size_t cut = joinableCut(pass, window);
    CutKind kind;
    if (cut != 0) {
      kind = cutKind(pass, cut);
    } else {
      cut = stringFormCut(pass, window);
      kind = CutKind::String;
    }
    // The piece keeps columns 1 to cut - 1; the lead (when there is one) is column 1.
    const std::size_t kept = cut - 1 - pass.lead.size();
    WrappedLine piece{pass.lead, pass.rest.substr(0, kept), {}};
    std::string_view nextLead;
    switch (kind) {
      case CutKind::Plain:
        piece.tail = kPlainTail;
        break;
      case CutKind::String:
        piece.tail = kStringTail;
        nextLead = kQuoteLead;
        break;
      case CutKind::Comment:
        piece.tail = kPlainTail;
        nextLead = kCommentLead;
        break;
    }
    lines.push_back(piece);
    pass = PassText{nextLead, pass.rest.substr(kept)};
  }
  lines.push_back(WrappedLine{pass.lead, pass.rest, {}});
  if (needsWholeLineColon(text)) lines.back().tail = kWholeLineColon;
  for (WrappedLine& line : lines) {
    if (!beginsWithProtectedForm(line.lead, line.body, line.tail)) continue;
    // A quote lead never begins a protected form: the lead is empty or the apostrophe.
    line.lead = line.lead.empty() ? kProtectingLeadText : kProtectedCommentLead;
  }
}

std::vector<WrappedLine> wrapLine(std::string_view text) {
  std::vector<WrappedLine> lines;
  wrapLine(text, lines);
  return lines;
}

}  // namespace tavrin
