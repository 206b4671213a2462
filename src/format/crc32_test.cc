#include "format/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tavrin {
namespace {

// The folding way against the table way: random bytes, random lengths across the block sizes
// it takes (16 and 64) and beyond, at every alignment, from a random running value, whole and
// in random pieces.
TEST(Crc32, FastWayAgreesWithTables) {
  std::mt19937_64 random(20261225);
  std::string buffer(70000, '\0');
  for (char& c : buffer) c = static_cast<char>(random());
  for (int round = 0; round < 3000; ++round) {
    const std::size_t offset = random() % 64;
    const std::size_t length =
        round < 600 ? static_cast<std::size_t>(round % 300) : random() % (buffer.size() - 64);
    const std::string_view bytes(buffer.data() + offset, length);
    const auto start = static_cast<uint32_t>(round % 4 == 0 ? 0 : random());
    const uint32_t expected = crc32UpdateByTables(start, bytes);
    ASSERT_EQ(crc32Update(start, bytes), expected) << "offset " << offset << " length " << length;
    // In pieces.
    uint32_t crc = start;
    for (std::size_t at = 0; at < length;) {
      const std::size_t piece = std::min<std::size_t>(length - at, random() % 200);
      crc = crc32Update(crc, bytes.substr(at, piece));
      at += piece;
    }
    ASSERT_EQ(crc, expected) << "offset " << offset << " length " << length;
  }
}

}  // namespace
}  // namespace tavrin
