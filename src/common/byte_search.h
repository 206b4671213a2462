// Finding the first of a few byte values in a run of bytes, 32 or 16 bytes at a time where
// the processor can: the scans of lines, which otherwise go byte by byte.
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tavrin {

namespace detail {

template <char... Bytes>
const char* findAnyOfSse2(const char* p, const char* end) {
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

#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define TAVRIN_BYTE_SEARCH_AVX2 1
// Whether the processor running the program has AVX2, asked once.
inline const bool kHasAvx2 = [] {
  __builtin_cpu_init();  // needed before main
  return __builtin_cpu_supports("avx2") != 0;
}();

template <char... Bytes>
__attribute__((target("avx2"))) const char* findAnyOfAvx2(const char* p, const char* end) {
  for (; end - p >= 32; p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hits = (... | _mm256_cmpeq_epi8(v, _mm256_set1_epi8(Bytes)));
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hits));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
  return findAnyOfSse2<Bytes...>(p, end);
}
#endif

}  // namespace detail

// The first byte in [p, end) equal to one of Bytes, end when there is none.
template <char... Bytes>
const char* findAnyOf(const char* p, const char* end) {
#if defined(TAVRIN_BYTE_SEARCH_AVX2)
  if (detail::kHasAvx2) return detail::findAnyOfAvx2<Bytes...>(p, end);
#endif
  return detail::findAnyOfSse2<Bytes...>(p, end);
}

}  // namespace tavrin
