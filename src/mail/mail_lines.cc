#include "mail/mail_lines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/byte_search.h"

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
// From at, a line start, 32 bytes at a time: the first line start whose first byte is
// marked in firsts (or that follows a CR alone), and how many lines lie before it. Short
// of the last 32 bytes it gives the start of the line after the last LF passed, so that
// the caller goes on line by line from a line start, never from inside a line.
__attribute__((target("avx2"))) const char* skipWide(const char* at, const char* end,
                                                     const std::string& bytes, int64_t& lines) {
  __m256i marked[8];
  const int count = static_cast<int>(std::min<std::size_t>(bytes.size(), 8));
  for (int i = 0; i < count; ++i) marked[i] = _mm256_set1_epi8(bytes[static_cast<std::size_t>(i)]);
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const char* lineStart = at;
  for (; end - at > 32; at += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i isLf = _mm256_cmpeq_epi8(v, lf);
    const __m256i nextLf = _mm256_cmpeq_epi8(next, lf);
    // After an LF: an empty line, or a first byte that may mean something.
    __m256i interesting = _mm256_or_si256(nextLf, _mm256_cmpeq_epi8(next, cr));
    for (int i = 0; i < count; ++i) {
      interesting = _mm256_or_si256(interesting, _mm256_cmpeq_epi8(next, marked[i]));
    }
    const __m256i loneCr = _mm256_andnot_si256(nextLf, _mm256_cmpeq_epi8(v, cr));
    const __m256i stop = _mm256_or_si256(_mm256_and_si256(isLf, interesting), loneCr);
    const unsigned stopMask = static_cast<unsigned>(_mm256_movemask_epi8(stop));
    const unsigned lfMask = static_cast<unsigned>(_mm256_movemask_epi8(isLf));
    if (stopMask != 0) {
      const int k = __builtin_ctz(stopMask);
      const unsigned before = k == 31 ? lfMask : lfMask & ((2u << k) - 1);
      lines += __builtin_popcount(before) + (at[k] == '\r' ? 1 : 0);
      return at + k + 1;
    }
    lines += __builtin_popcount(lfMask);
    if (lfMask != 0) lineStart = at + 32 - __builtin_clz(lfMask);
  }
  return lineStart;
}
#endif

}  // namespace

std::string_view MailLines::skipLines(const std::array<bool, 256>& firsts) {
  if (!atLineStart_) return {};
  const char* const start = buffer_.data() + begin_;
  const char* at = start;
  const char* const end = buffer_.data() + end_;
  while (at < end && !firsts[static_cast<unsigned char>(*at)]) {
#if defined(TAVRIN_BYTE_SEARCH_AVX2)
    if (detail::kHasAvx2 && end - at > 64) {
      if (markedFor_ != &firsts) {
        markedFor_ = &firsts;
        marked_.clear();
        for (int c = 0; c < 256; ++c) {
          if (firsts[static_cast<std::size_t>(c)] && c != '\r' && c != '\n') {
            marked_.push_back(static_cast<char>(c));
          }
        }
      }
      const char* stop = marked_.size() <= 8 ? skipWide(at, end, marked_, line_) : at;
      if (stop != at) {
        at = stop;
        continue;
      }
    }
#endif
    const char* lineEnd = findAnyOf<'\r', '\n'>(at, end);
    if (lineEnd == end) break;  // the line is not whole in the buffer
    if (*lineEnd == '\r') {
      if (lineEnd + 1 == end) break;  // an LF may follow in the next block
      if (lineEnd[1] == '\n') ++lineEnd;
    }
    at = lineEnd + 1;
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
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t scan = lf ? static_cast<std::size_t>(lf - start) : available;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', scan));
    std::size_t textLength = scan;
    std::size_t endLength = 0;
    bool ends = true;
    if (cr != nullptr) {
      textLength = static_cast<std::size_t>(cr - start);
      if (textLength + 1 == available && !eof_ && room) {
        fill();  // a CR at the end of the buffer: an LF may follow it
        continue;
      }
      endLength = textLength + 1 < available && start[textLength + 1] == '\n' ? 2 : 1;
    } else if (lf != nullptr) {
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
