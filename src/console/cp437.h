// Code page 437 in Unicode: the glyph each screen byte shows on a PC text screen, the
// control bytes' graphic glyphs included, as code points and as UTF-8; the way back, so that
// a name held as UTF-8 text is shown in the cells as its glyphs; and what a terminal outside
// a UTF-8 locale is sent for each byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

char32_t cp437ToUnicode(unsigned char b);

// Appends the UTF-8 form of the glyph of b (byte 0 shows as a blank).
void appendUtf8Glyph(std::string& out, unsigned char b);
// The same into out, which has room for kMaxUtf8Glyph bytes; returns the length written.
inline constexpr std::size_t kMaxUtf8Glyph = 3;
std::size_t putUtf8Glyph(char* out, unsigned char b);

// The byte whose glyph is code point u (a code point below 128 is its own byte), or 0 when
// code page 437 has no such glyph.
unsigned char cp437FromUnicode(char32_t u);

// The cells that show text. With utf8 the text is decoded as UTF-8: a character that code
// page 437 has becomes its byte, any other (a double-width one included) "?", and a byte
// that begins no valid sequence stays as it is; one cell a character. Without utf8 the
// bytes are the cells.
std::string cellsOfText(std::string_view text, bool utf8);

// Writes what a terminal is sent for screen byte b into out (room for kMaxUtf8Glyph bytes)
// and returns its length: with utf8 the glyph as UTF-8; otherwise the byte itself, except
// that the control bytes (below 32, 127 and 128 to 159) become "?" (byte 0 a blank), so
// that no byte the terminal would act on reaches it.
std::size_t putTerminalGlyph(char* out, unsigned char b, bool utf8);

}  // namespace tavrin
