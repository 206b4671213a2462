// Names and answers as text in a UTF-8 locale: where a character begins and ends, how many
// characters a text holds, and cuts that never fall inside a character. A byte that does
// not begin a valid UTF-8 sequence is one character of its own. With utf8 false (any other
// locale) every byte is one character, as the program has always counted.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrin {

inline constexpr char32_t kInvalidCharacter = 0xFFFFFFFF;

// The character that begins at byte at (which must lie inside text): its code point, or
// kInvalidCharacter for a byte that begins no valid sequence; length gets its byte count
// (1 for an invalid byte).
char32_t decodeCharacter(std::string_view text, std::size_t at, std::size_t& length);

// The bytes of the sequence that lead begins: 2 to 4 for a lead byte of UTF-8, else 1.
std::size_t sequenceLength(char lead);

std::size_t countCharacters(std::string_view text, bool utf8);
// The first count characters of text (all of it when it holds fewer).
std::string_view firstCharacters(std::string_view text, std::size_t count, bool utf8);
// The byte position at which the last character of a non-empty text begins.
std::size_t lastCharacterStart(std::string_view text, bool utf8);

// The character set of the user's locale (LC_CTYPE from the environment) is UTF-8. The
// program's own locale stays as it was.
bool localeIsUtf8();

}  // namespace tavrin
