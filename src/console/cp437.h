// Code page 437 in Unicode: the glyph each screen byte shows on a PC text screen, the
// control bytes' graphic glyphs included, as code points and as UTF-8; and the way back for
// the bytes from 128 up, so that a character typed on a UTF-8 terminal becomes its byte.
#pragma once

#include <cstddef>
#include <string>

namespace tavrin {

char32_t cp437ToUnicode(unsigned char b);

// Appends the UTF-8 form of the glyph of b (byte 0 shows as a blank).
void appendUtf8Glyph(std::string& out, unsigned char b);
// The same into out, which has room for kMaxUtf8Glyph bytes; returns the length written.
inline constexpr std::size_t kMaxUtf8Glyph = 3;
std::size_t putUtf8Glyph(char* out, unsigned char b);

// The byte from 128 to 255 whose glyph is code point u, or 0 when there is none.
unsigned char cp437FromUnicode(char32_t u);

}  // namespace tavrin
