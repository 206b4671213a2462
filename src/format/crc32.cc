#include "format/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVRIN_CRC32_CLMUL 1
#include <immintrin.h>
#endif

namespace tavrin {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// tables[0] is the byte-at-a-time table; tables[k][b] is the CRC of byte b followed by k
// zero bytes, so that eight bytes are taken with eight look-ups and no loop-carried shift.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][b] = c;
  }
  for (uint32_t b = 0; b < 256; ++b) {
    for (std::size_t k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = makeTables();

// The running value, without the final inversion, a table look-up a byte.
uint32_t updateByTables(uint32_t c, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  while (n >= 8) {
    // The bytes in the order they stand, whatever the processor's byte order.
    const uint32_t lo =
        c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return c;
}

#if defined(TAVRIN_CRC32_CLMUL)
// Whether the processor has carry-less multiplication (and SSE4.1 for the last step), asked once.
const bool kHasClmul = [] {
  __builtin_cpu_init();  // needed before main
  return __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("sse4.1") != 0;
}();

__attribute__((target("pclmul,sse4.1"))) inline __m128i load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x carried over 128 bits (or 512, by the constant k) and added to next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i k, __m128i x, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

alignas(16) constexpr uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};

// The four lanes x1 to x4, the running value up to p, carried over the size bytes from p
// (a multiple of 16), and reduced to 32 bits.
__attribute__((target("pclmul,sse4.1"))) uint32_t foldLanes(__m128i x1, __m128i x2, __m128i x3,
                                                            __m128i x4, const char* p,
                                                            std::size_t size) {
  alignas(16) static constexpr uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static constexpr uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static constexpr uint64_t poly[] = {0x01db710641, 0x01f7011641};
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  while (size >= 64) {
    x1 = fold(k, x1, load(p));
    x2 = fold(k, x2, load(p + 16));
    x3 = fold(k, x3, load(p + 32));
    x4 = fold(k, x4, load(p + 48));
    p += 64;
    size -= 64;
  }

  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = fold(k, x1, x2);
  x1 = fold(k, x1, x3);
  x1 = fold(k, x1, x4);
  while (size >= 16) {
    x1 = fold(k, x1, load(p));
    p += 16;
    size -= 16;
  }

  // 128 bits to 64.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2);

  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// The running value over size bytes, at least 64 and a multiple of 16, by folding: four
// 128-bit lanes carried 64 bytes at a time by multiplying with x^(512+64) and x^512 modulo the
// polynomial, folded into one lane, 16 bytes at a time for the rest, then reduced to 32 bits
// (the constants are those powers of x, bit-reflected, and the Barrett pair for the
// polynomial).
__attribute__((target("pclmul,sse4.1"))) uint32_t foldBlocks(uint32_t c, const char* p,
                                                             std::size_t size) {
  return foldLanes(_mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c))), load(p + 16),
                   load(p + 32), load(p + 48), p + 64, size - 64);
}

// Whether the processor multiplies without carry in 512-bit registers, asked once.
const bool kHasWideClmul = [] {
  __builtin_cpu_init();
  return kHasClmul && __builtin_cpu_supports("avx512f") != 0 &&
         __builtin_cpu_supports("vpclmulqdq") != 0;
}();

#define TAVRIN_CRC32_WIDE __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

TAVRIN_CRC32_WIDE inline __m512i wide(const char* at) { return _mm512_loadu_si512(at); }

// Each of the four lanes of x carried over 128 bits (or more, by the constant k) and added to
// next.
TAVRIN_CRC32_WIDE inline __m512i foldWide(__m512i k, __m512i x, __m512i next) {
  const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

// The same for at least 256 bytes: four 512-bit registers (sixteen lanes) carried 256 bytes
// at a time by x^(2048+64) and x^2048, then folded into the four lanes of 64 bytes that
// foldLanes goes on with.
TAVRIN_CRC32_WIDE uint32_t foldWideBlocks(uint32_t c, const char* p, std::size_t size) {
  // The constants of each lane, four times over.
  alignas(64) static constexpr uint64_t k2048[] = {0x011542778a, 0x01322d1430, 0x011542778a,
                                                   0x01322d1430, 0x011542778a, 0x01322d1430,
                                                   0x011542778a, 0x01322d1430};
  alignas(64) static constexpr uint64_t k512[] = {k1k2[0], k1k2[1], k1k2[0], k1k2[1],
                                                  k1k2[0], k1k2[1], k1k2[0], k1k2[1]};
  __m512i z1 =
      _mm512_xor_si512(wide(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
  __m512i z2 = wide(p + 64);
  __m512i z3 = wide(p + 128);
  __m512i z4 = wide(p + 192);
  p += 256;
  size -= 256;
  __m512i k = _mm512_load_si512(k2048);
  while (size >= 256) {
    z1 = foldWide(k, z1, wide(p));
    z2 = foldWide(k, z2, wide(p + 64));
    z3 = foldWide(k, z3, wide(p + 128));
    z4 = foldWide(k, z4, wide(p + 192));
    p += 256;
    size -= 256;
  }
  k = _mm512_load_si512(k512);
  z1 = foldWide(k, z1, z2);
  z1 = foldWide(k, z1, z3);
  z1 = foldWide(k, z1, z4);
  alignas(64) char lanes[64];
  _mm512_store_si512(lanes, z1);
  return foldLanes(load(lanes), load(lanes + 16), load(lanes + 32), load(lanes + 48), p, size);
}
#endif

uint32_t update(uint32_t c, std::string_view bytes) {
#if defined(TAVRIN_CRC32_CLMUL)
  if (kHasClmul && bytes.size() >= 64) {
    const std::size_t blocks = bytes.size() & ~std::size_t{15};
    c = kHasWideClmul && blocks >= 256 ? foldWideBlocks(c, bytes.data(), blocks)
                                       : foldBlocks(c, bytes.data(), blocks);
    bytes.remove_prefix(blocks);
  }
#endif
  return updateByTables(c, bytes);
}

}  // namespace

uint32_t crc32UpdateByTables(uint32_t crc, std::string_view bytes) {
  return ~updateByTables(~crc, bytes);
}

uint32_t crc32Update(uint32_t crc, std::string_view bytes) { return ~update(~crc, bytes); }

uint32_t crc32UpdateLine(uint32_t crc, std::string_view bytes) {
  const uint32_t c = update(~crc, bytes);
  return ~((c >> 8) ^ kTables[0][(c ^ '\n') & 0xFF]);
}

}  // namespace tavrin
