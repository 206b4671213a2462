// Finding the first of a few byte values in a run of bytes, sixteen bytes at a time where
// the processor can: the scans of lines, which otherwise go byte by byte.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin {

// The first byte in [p, end) equal to one of Bytes, end when there is none.
template <char... Bytes>
const char* findAnyOf(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = (... | _mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && ((*p != Bytes) && ...)) ++p;
  return p;
}

}  // namespace tavrin
