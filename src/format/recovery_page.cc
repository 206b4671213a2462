/*
 * Writes the digests and the XOR of a posting's pages as apostrophe lines, reads such lines back
 * strictly, and works out one absent page from the rest. When writing, RecoveryRecorder gathers
 * digests and parity, finish packs them into a RecoveryPage, and recoveryPageLines spells that
 * out. When reading, parseRecoveryPage gives the same struct back, and rebuildPage combines it
 * with the XOR of the other pages. Both sides depend on the byte form that appendContentLine gives
 * a page; lengths, CRCs or XORs taken over another form do not match.
 */
#include "format/recovery_page.h"

#include <algorithm>

#include "common/shared_tables.h"
#include "common/text.h"
#include "format/crc32.h"

namespace tavrin {

namespace {

// The writer and the parser share these words byte for byte, blanks included, so a change to one
// makes pages already written unreadable.
constexpr std::string_view kScriptWord = ": script of ";
constexpr std::string_view kMessageWord = ": message of ";
constexpr std::string_view kOnePage = " page, ";
constexpr std::string_view kPages = " pages, ";
constexpr std::string_view kCrcLead = kRecoveryCrcLead;
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Fills the digits from the right, four bits a round, so leading zeros stay: 255 gives "000000ff".
// readHex8 accepts just this spelling, lowercase and eight digits long.
std::string hex8(uint32_t value) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kHexDigits[value & 15];
  return text;
}

std::optional<uint32_t> readHex8(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  return value;
}

// Decimal digits only, without a leading zero (but "0" itself), up to 15 of them.
std::optional<int64_t> readNumber(std::string_view text) {
  // Fifteen digits stay below 10^15, so the arithmetic below cannot overflow int64_t. "007" is
  // refused because std::to_string does not write it.
  if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Symbols for the bytes, six bits each, least significant bit first, as the data lines of a
// script carry them: (8n + 5) / 6 symbols for n bytes.
std::string toSymbols(std::string_view bytes) {
  std::string symbols;
  symbols.reserve((8 * bytes.size() + 5) / 6);
  uint32_t bits = 0;
  int held = 0;
  for (unsigned char b : bytes) {
    // At most 4 bits wait here when a byte arrives, so 12 are held at most. The single byte 65
    // gives the symbol for 1 (65 & 63), then the symbol for the 1 left after the shift.
    bits |= uint32_t{b} << held;
    held += 8;
    while (held >= 6) {
      symbols += kSymbolAlphabet[bits & 63];
      bits >>= 6;
      held -= 6;
    }
  }
  if (held > 0) symbols += kSymbolAlphabet[bits & 63];
  return symbols;
}

// The bytes back from their symbols; nothing for a byte outside the alphabet or bits set
// beyond the last byte.
std::optional<std::string> fromSymbols(std::string_view symbols, std::size_t length) {
  std::string bytes;
  bytes.reserve(length);
  uint32_t bits = 0;
  int held = 0;
  for (unsigned char c : symbols) {
    const int value = symbolValue(c);
    if (value < 0) return std::nullopt;
    bits |= static_cast<uint32_t>(value) << held;
    held += 6;
    if (held >= 8) {
      if (bytes.size() == length) return std::nullopt;
      bytes += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      held -= 8;
    }
  }
  // Fewer than 8 bits remain, the padding of the last symbol. One byte takes two symbols, 12 bits,
  // and the 4 left over must be zero, so each byte string has a single accepted spelling.
  if (bytes.size() != length || bits != 0) return std::nullopt;
  return bytes;
}

// Takes the next line (up to its LF) off content; false when none is left.
bool nextLine(std::string_view& content, std::string_view& line) {
  if (content.empty()) return false;
  const std::size_t lf = content.find('\n');
  // A last line without its LF counts as missing and stays in content.
  if (lf == std::string_view::npos) return false;
  line = content.substr(0, lf);
  content.remove_prefix(lf + 1);
  return true;
}

// The name goes last because it may hold blanks: the parser takes the whole rest of the line as
// the name.
std::string firstLine(const RecoveryPage& page) {
  std::string line(kRecoveryLead);
  line += page.format == PostingFormat::Script ? kScriptWord : kMessageWord;
  line += std::to_string(page.pages.size());
  line += page.pages.size() == 1 ? kOnePage : kPages;
  line += recoveryName(page.name);
  return line;
}

std::size_t longest(const std::vector<PageDigest>& pages) {
  int64_t most = 0;
  for (const PageDigest& d : pages) most = std::max(most, d.length);
  return static_cast<std::size_t>(most);
}

}  // namespace

bool isScriptRecoveryFirstLine(std::string_view line) {
  return line.starts_with(kRecoveryLead) &&
         line.substr(kRecoveryLead.size()).starts_with(kScriptWord);
}

void appendContentLine(std::string& content, std::string_view line) {
  content += rightTrim(line);
  content += '\n';
}

PageDigest digestOf(std::string_view content) {
  return {static_cast<int64_t>(content.size()), crc32Of(content)};
}

std::string recoveryName(std::string_view name) {
  std::string shown(rightTrim(name));
  for (char& c : shown) {
    // The cast keeps bytes above 127, which would be negative where char is signed and so be
    // replaced. A name changed here reads back in its changed form.
    if (static_cast<unsigned char>(c) < 32 || c == '"') c = '_';
  }
  return shown;
}

std::vector<std::string> recoveryPageLines(const RecoveryPage& page) {
  std::vector<std::string> lines;
  lines.push_back(firstLine(page));
  for (std::size_t i = 0; i < page.pages.size(); ++i) {
    lines.push_back("'" + std::to_string(i + 1) + " " + std::to_string(page.pages[i].length) + " " +
                    hex8(page.pages[i].crc));
  }
  std::string parity = page.parity;
  // The reader works out the number of symbols from the longest recorded length, so the parity
  // must have exactly that size. A longest page of 100 bytes gives 134 symbols, on lines of 68 and
  // 66; if all pages are empty there are no parity lines.
  parity.resize(longest(page.pages), '\0');
  const std::string symbols = toSymbols(parity);
  for (std::size_t at = 0; at < symbols.size(); at += kParitySymbolsPerLine) {
    lines.push_back("'" + symbols.substr(at, kParitySymbolsPerLine));
  }
  // The CRC covers the lines above its own in content form, LFs included, so it is taken before
  // the last line is added.
  std::string content;
  for (const std::string& line : lines) appendContentLine(content, line);
  lines.push_back(std::string(kCrcLead) + hex8(crc32Of(content)));
  return lines;
}

std::optional<RecoveryPage> parseRecoveryPage(std::string_view content) {
  const std::string_view whole = content;
  std::string_view line;
  RecoveryPage page;
  if (!nextLine(content, line) || !line.starts_with(kRecoveryLead)) return std::nullopt;
  line.remove_prefix(kRecoveryLead.size());
  if (line.starts_with(kScriptWord)) {
    line.remove_prefix(kScriptWord.size());
  } else if (line.starts_with(kMessageWord)) {
    page.format = PostingFormat::Message;
    line.remove_prefix(kMessageWord.size());
  } else {
    return std::nullopt;
  }
  const std::size_t blank = line.find(' ');
  const std::optional<int64_t> count = readNumber(line.substr(0, blank));
  // Without a blank, substr took the whole line as the count; this check must come before
  // remove_prefix, which needs a real position.
  if (!count || *count < 1 || blank == std::string_view::npos) return std::nullopt;
  line.remove_prefix(blank);
  const std::string_view pagesWord = *count == 1 ? kOnePage : kPages;
  if (!line.starts_with(pagesWord)) return std::nullopt;
  page.name = std::string(line.substr(pagesWord.size()));

  for (int64_t n = 1; n <= *count; ++n) {
    if (!nextLine(content, line)) return std::nullopt;
    // "'N " with N the page's number.
    const std::size_t numberEnd = line.find(' ');
    // The apostrophe and the blank are tested first, so numberEnd is at least 1 and the
    // subtraction is sound. A failed readNumber compares unequal to n, so digests that are
    // unnumbered or out of order end the parse.
    if (!line.starts_with('\'') || numberEnd == std::string_view::npos ||
        readNumber(line.substr(1, numberEnd - 1)) != n) {
      return std::nullopt;
    }
    line.remove_prefix(numberEnd + 1);
    const std::size_t gap = line.find(' ');
    if (gap == std::string_view::npos) return std::nullopt;
    const std::optional<int64_t> length = readNumber(line.substr(0, gap));
    const std::optional<uint32_t> crc = readHex8(line.substr(gap + 1));
    if (!length || !crc) return std::nullopt;
    page.pages.push_back({*length, *crc});
  }

  const std::size_t parityLength = longest(page.pages);
  const std::size_t symbolCount = (8 * parityLength + 5) / 6;
  std::string symbols;
  symbols.reserve(symbolCount);
  while (symbols.size() < symbolCount) {
    if (!nextLine(content, line) || !line.starts_with('\'')) return std::nullopt;
    line.remove_prefix(1);
    // Only the last parity line may be short: 134 symbols split as 67 and 67 are refused.
    const std::size_t expected = std::min(kParitySymbolsPerLine, symbolCount - symbols.size());
    if (line.size() != expected) return std::nullopt;
    symbols += line;
  }
  std::optional<std::string> parity = fromSymbols(symbols, parityLength);
  if (!parity) return std::nullopt;
  page.parity = std::move(*parity);

  // content now starts at the CRC line, so the difference in size is the part before it, the same
  // bytes that recoveryPageLines summed.
  const std::string_view covered = whole.substr(0, whole.size() - content.size());
  if (!nextLine(content, line) || !line.starts_with(kCrcLead)) return std::nullopt;
  const std::optional<uint32_t> crc = readHex8(line.substr(kCrcLead.size()));
  if (!crc || *crc != crc32Of(covered) || !content.empty()) return std::nullopt;
  return page;
}

void xorInto(std::string& parity, std::string_view content) {
  // Shorter contents leave the tail of parity as it is, which equals padding them with zero bytes.
  // The order in which pages are added makes no difference.
  if (parity.size() < content.size()) parity.resize(content.size(), '\0');
  for (std::size_t i = 0; i < content.size(); ++i) parity[i] ^= content[i];
}

std::optional<std::string> rebuildPage(const RecoveryPage& page, int64_t missing,
                                       std::string_view othersXor) {
  if (missing < 1 || missing > static_cast<int64_t>(page.pages.size())) return std::nullopt;
  const PageDigest& want = page.pages[static_cast<std::size_t>(missing - 1)];
  std::string rebuilt = page.parity;
  // Pages that are in both XORs cancel out: with three pages, (p1^p2^p3)^(p1^p3) leaves p2. If
  // othersXor is longer than the parity, the result grows, and the check below sees the extra
  // bytes.
  xorInto(rebuilt, othersXor);
  // Past its own length the page was padded with zero bytes: those must be all that is left.
  const auto length = static_cast<std::size_t>(want.length);
  // The size is compared first, since an iterator at begin() + length would otherwise lie past the
  // end.
  if (rebuilt.size() < length || std::any_of(rebuilt.begin() + static_cast<std::ptrdiff_t>(length),
                                             rebuilt.end(), [](char c) { return c != '\0'; })) {
    return std::nullopt;
  }
  rebuilt.resize(length);
  if (digestOf(rebuilt) != want) return std::nullopt;
  return rebuilt;
}

// Drops lines added since the last endPage, so a page that was begun but not ended leaves no
// digest and no trace in the parity.
void RecoveryRecorder::beginPage() { current_.clear(); }

void RecoveryRecorder::addLine(std::string_view line) { appendContentLine(current_, line); }

// Digest and parity change together, so both cover the same pages, and a page's number is its
// position in pages_. A page without lines still counts, with length 0.
void RecoveryRecorder::endPage() {
  pages_.push_back(digestOf(current_));
  xorInto(parity_, current_);
  current_.clear();
}

// Copies the totals and leaves out lines of a page not yet ended. The recorder is unchanged and
// can go on to take more pages; the name is kept as given, and firstLine cleans it when writing.
RecoveryPage RecoveryRecorder::finish(PostingFormat format, std::string_view name) const {
  return RecoveryPage{format, std::string(name), pages_, parity_};
}

}  // namespace tavrin
