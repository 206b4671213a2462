#include "mail/mail_lines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/byte_search.h"
#include "mail/transfer_decoding.h"

namespace tavrin {

MailLines::MailLines(File& input, std::size_t bufferSize) : input_(input), buffer_(bufferSize) {}

void MailLines::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    bufferOffset_ += static_cast<int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t got = input_.readAt(buffer_.data() + end_, buffer_.size() - end_,
                                        bufferOffset_ + static_cast<int64_t>(end_));
  if (got == 0) eof_ = true;
  end_ += got;
}

namespace {

#if defined(TAVRIN_BYTE_SEARCH_AVX2)
// The bytes a rule marks, each in every byte of a vector. Firsts and Afters: how many of
// each kind, so that the loops over them unroll and every vector stays in a register.
template <int Firsts, int Afters>
struct WideRule {
  __m256i firsts[Firsts > 0 ? Firsts : 1];
  __m256i afters[Afters > 0 ? Afters : 1];
  __m256i lf;
  __m256i cr;

  __attribute__((target("avx2"))) explicit WideRule(const SkipRule& rule) {
    for (int i = 0; i < Firsts; ++i) {
      firsts[i] = _mm256_set1_epi8(rule.firstBytes()[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < Afters; ++i) {
      afters[i] = _mm256_set1_epi8(rule.afterEmptyBytes()[static_cast<std::size_t>(i)]);
    }
    lf = _mm256_set1_epi8('\n');
    cr = _mm256_set1_epi8('\r');
  }

  // Of the 32 bytes at p (and the 3 after them): bit k of lfs for an LF at p[k]; bit k of
  // the result when the line that begins after it may stop the skip (its first byte is
  // marked, or it is empty and the rule stops after some empty lines), or p[k] is a CR
  // alone, after which the caller goes on line by line.
  __attribute__((target("avx2"))) unsigned maybeStops(const char* p, unsigned& lfs) const {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i n1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i isLf = _mm256_cmpeq_epi8(v, lf);
    const __m256i n1Lf = _mm256_cmpeq_epi8(n1, lf);
    __m256i maybe = _mm256_setzero_si256();
    for (int i = 0; i < Firsts; ++i) {
      maybe = _mm256_or_si256(maybe, _mm256_cmpeq_epi8(n1, firsts[i]));
    }
    if constexpr (Afters > 0) {
      maybe = _mm256_or_si256(maybe, _mm256_or_si256(n1Lf, _mm256_cmpeq_epi8(n1, cr)));
    }
    const __m256i loneCr = _mm256_andnot_si256(n1Lf, _mm256_cmpeq_epi8(v, cr));
    lfs = static_cast<unsigned>(_mm256_movemask_epi8(isLf));
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_and_si256(isLf, maybe), loneCr)));
  }

  // Of the bits maybeStops gave, those that stop: an empty line stops only when the line
  // after it begins with a byte marked to stop after an empty line.
  __attribute__((target("avx2"))) unsigned stops(const char* p, unsigned maybe) const {
    if constexpr (Afters == 0) {
      return maybe;
    } else {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i n1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
      const __m256i n2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
      const __m256i n3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 3));
      const __m256i n1Lf = _mm256_cmpeq_epi8(n1, lf);
      const __m256i n1Cr = _mm256_cmpeq_epi8(n1, cr);
      const __m256i n2Lf = _mm256_cmpeq_epi8(n2, lf);
      __m256i marked = _mm256_setzero_si256();
      for (int i = 0; i < Firsts; ++i) {
        marked = _mm256_or_si256(marked, _mm256_cmpeq_epi8(n1, firsts[i]));
      }
      __m256i after2 = _mm256_cmpeq_epi8(n2, afters[0]);
      __m256i after3 = _mm256_cmpeq_epi8(n3, afters[0]);
      for (int i = 1; i < Afters; ++i) {
        after2 = _mm256_or_si256(after2, _mm256_cmpeq_epi8(n2, afters[i]));
        after3 = _mm256_or_si256(after3, _mm256_cmpeq_epi8(n3, afters[i]));
      }
      // An empty line that ends in LF or in a CR alone: the next line at n2; in CR LF, at n3.
      const __m256i shortEnd = _mm256_or_si256(n1Lf, _mm256_andnot_si256(n2Lf, n1Cr));
      const __m256i crLf = _mm256_and_si256(n1Cr, n2Lf);
      const __m256i empty =
          _mm256_or_si256(_mm256_and_si256(shortEnd, after2), _mm256_and_si256(crLf, after3));
      const __m256i isLf = _mm256_cmpeq_epi8(v, lf);
      const __m256i loneCr = _mm256_andnot_si256(n1Lf, _mm256_cmpeq_epi8(v, cr));
      return static_cast<unsigned>(_mm256_movemask_epi8(
          _mm256_or_si256(_mm256_and_si256(isLf, _mm256_or_si256(marked, empty)), loneCr)));
    }
  }
};

// The line start after the stop at bit k of the block at p, with the lines up to it counted.
inline const char* stopAt(const char* p, unsigned stop, unsigned lfs, int64_t& lines) {
  const int k = __builtin_ctz(stop);
  const unsigned before = k == 31 ? lfs : lfs & ((2u << k) - 1);
  lines += __builtin_popcount(before) + (p[k] == '\r' ? 1 : 0);
  return p + k + 1;
}

// From at, the start of a line that is not empty, 64 bytes at a time: the first line start
// after it that the rule stops at (or that follows a CR alone), and how many lines lie
// before it. Short of the last bytes of the buffer it gives the start of the line after the
// last LF passed, so that the caller goes on line by line from a line start, never from
// inside a line.
template <int Firsts, int Afters>
__attribute__((target("avx2"))) const char* skipWide(const char* at, const char* end,
                                                     const SkipRule& rule, int64_t& lines) {
  const WideRule<Firsts, Afters> wide(rule);
  const char* const start = at;
  int64_t passed = 0;
  for (; end - at > 64 + 3; at += 64) {
    unsigned lfs0 = 0;
    unsigned lfs1 = 0;
    unsigned maybe0 = wide.maybeStops(at, lfs0);
    unsigned maybe1 = wide.maybeStops(at + 32, lfs1);
    if ((maybe0 | maybe1) != 0) {
      if (maybe0 != 0 && (maybe0 = wide.stops(at, maybe0)) != 0) {
        lines += passed;
        return stopAt(at, maybe0, lfs0, lines);
      }
      if (maybe1 != 0 && (maybe1 = wide.stops(at + 32, maybe1)) != 0) {
        lines += passed + __builtin_popcount(lfs0);
        return stopAt(at + 32, maybe1, lfs1, lines);
      }
    }
    passed += __builtin_popcountll(lfs0 | static_cast<uint64_t>(lfs1) << 32);
  }
  lines += passed;
  // The line after the last LF passed.
  while (at > start && at[-1] != '\n') --at;
  return at;
}

using WideSkip = SkipRule::WideSkip;

// The skip made for the rule's counts of bytes; null for counts none is made for.
template <int Firsts = 0, int Afters = 0>
WideSkip wideSkipFor(const SkipRule& rule) {
  if constexpr (Firsts > 4) {
    return nullptr;
  } else if constexpr (Afters > 2) {
    return wideSkipFor<Firsts + 1, 0>(rule);
  } else {
    const auto firsts = static_cast<int>(rule.firstBytes().size());
    const auto afters = static_cast<int>(rule.afterEmptyBytes().size());
    if (firsts == Firsts && afters == Afters) return &skipWide<Firsts, Afters>;
    return wideSkipFor<Firsts, Afters + 1>(rule);
  }
}
#endif

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// For the line at `at` whose end is the CR or LF at lineEnd (end when none is in the
// buffer): the start of the next line when the line may be passed over; null when it is not
// whole in the buffer (a CR at the end may have its LF in the next block), or is an empty
// line that the line after it, or not knowing that line yet, makes the rule stop at.
const char* passableLineEnd(const char* at, const char* lineEnd, const char* end,
                            const SkipRule& rule) {
  if (lineEnd == end) return nullptr;
  if (*lineEnd == '\r') {
    if (lineEnd + 1 == end) return nullptr;
    if (lineEnd[1] == '\n') ++lineEnd;
  }
  const char* const next = lineEnd + 1;
  if (isLineEnd(*at) && (next == end || rule.stopsAfterEmpty(*next))) return nullptr;
  return next;
}

}  // namespace

SkipRule::SkipRule(std::string_view firsts, std::string_view afterEmpty) {
  // Each byte once, in the table and in the list.
  const auto mark = [](std::string_view bytes, std::array<bool, 256>& table, std::string& list) {
    for (char c : bytes) {
      if (table[static_cast<unsigned char>(c)]) continue;
      table[static_cast<unsigned char>(c)] = true;
      list.push_back(c);
    }
  };
  // CR and LF in firsts mean nothing: an empty line is told by afterEmpty.
  std::string first(firsts);
  std::erase_if(first, isLineEnd);
  mark(first, firsts_, firstBytes_);
  mark(afterEmpty, afterEmpty_, afterEmptyBytes_);
#if defined(TAVRIN_BYTE_SEARCH_AVX2)
  if (detail::kHasAvx2) wide_ = wideSkipFor(*this);
#endif
}

std::string_view MailLines::skipLines(const SkipRule& rule) { return passLines<false>(rule); }

std::string_view MailLines::skipLiteralQuotedPrintable(const SkipRule& rule) {
  return passLines<true>(rule);
}

template <bool QuotedPrintable>
std::string_view MailLines::passLines(const SkipRule& rule) {
  if (!atLineStart_) return {};
  const char* const start = buffer_.data() + begin_;
  const char* at = start;
  const char* const end = buffer_.data() + end_;
  [[maybe_unused]] const SkipRule::WideSkip wide = QuotedPrintable ? nullptr : rule.wideSkip();
  while (at < end && !rule.stopsAt(*at)) {
    const char* lineEnd;
    if constexpr (QuotedPrintable) {
      lineEnd = findAnyOf<'\r', '\n', '='>(at, end);
      // Something to decode.
      if (lineEnd < end &&
          (*lineEnd == '=' || !isLiteralQuotedPrintableLineWithoutEquals(
                                  std::string_view(at, static_cast<std::size_t>(lineEnd - at))))) {
        break;
      }
    } else {
#if defined(TAVRIN_BYTE_SEARCH_AVX2)
      if (wide != nullptr && end - at > 64 && !isLineEnd(*at)) {
        const char* stop = wide(at, end, rule, line_);
        if (stop != at) {
          at = stop;
          continue;
        }
      }
#endif
      lineEnd = findAnyOf<'\r', '\n'>(at, end);
    }
    const char* const next = passableLineEnd(at, lineEnd, end, rule);
    if (next == nullptr) break;
    at = next;
    ++line_;
  }
  begin_ += static_cast<std::size_t>(at - start);
  return std::string_view(start, static_cast<std::size_t>(at - start));
}

bool MailLines::next(LinePiece& piece) {
  for (;;) {
    const std::size_t available = end_ - begin_;
    const bool room = begin_ > 0 || end_ < buffer_.size();
    if (available == 0) {
      if (eof_) return false;
      fill();
      continue;
    }
    const char* start = buffer_.data() + begin_;
    // The first CR or LF ends the line.
    const char* lineEnd = findAnyOf<'\r', '\n'>(start, start + available);
    const std::size_t textLength = static_cast<std::size_t>(lineEnd - start);
    std::size_t endLength = 0;
    bool ends = true;
    if (textLength < available && *lineEnd == '\r') {
      if (textLength + 1 == available && !eof_ && room) {
        fill();  // a CR at the end of the buffer: an LF may follow it
        continue;
      }
      endLength = textLength + 1 < available && start[textLength + 1] == '\n' ? 2 : 1;
    } else if (textLength < available) {
      endLength = 1;
    } else if (!eof_ && room) {
      fill();
      continue;
    } else {
      ends = eof_;  // the last line without a line end, or a piece of a longer line
    }
    if (atLineStart_) ++line_;
    piece.text = std::string_view(start, textLength);
    piece.end = std::string_view(start + textLength, endLength);
    piece.offset = bufferOffset_ + static_cast<int64_t>(begin_);
    piece.line = line_;
    piece.lineStart = atLineStart_;
    piece.lineEnd = ends;
    atLineStart_ = ends;
    begin_ += textLength + endLength;
    return true;
  }
}

}  // namespace tavrin
