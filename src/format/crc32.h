// CRC-32 with the IEEE polynomial (reflected 0xEDB88320, initial and final value all ones),
// the check that zip files and Ethernet use: a running value that takes bytes in pieces.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin {

// The CRC of the bytes taken so far; crc32Update(0, "123456789") is 0xCBF43926.
// Feeding a text in pieces gives the same value as feeding it whole. Long pieces are taken
// 64 bytes at a time by carry-less multiplication where the processor has it, 256 at a time
// where it has it in 512-bit registers.
uint32_t crc32Update(uint32_t crc, std::string_view bytes);

// The same, a table look-up a byte on any processor: the yardstick of the fast way.
uint32_t crc32UpdateByTables(uint32_t crc, std::string_view bytes);

inline uint32_t crc32Of(std::string_view bytes) { return crc32Update(0, bytes); }

// The same for the bytes followed by one LF, in one call: a line of a page's content.
uint32_t crc32UpdateLine(uint32_t crc, std::string_view bytes);

}  // namespace tavrin
