// The text helpers every format relies on: trimming blanks, upper-casing a to z only,
// searching with 1-based positions, and taking characters from a position. Texts are
// byte strings; a text holds at most kMaxTextLength bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::size_t kMaxTextLength = 32767;

// Remove blanks (code 32 only) at the end, at the start, or at both ends.
std::string_view rightTrim(std::string_view text);
std::string_view leftTrim(std::string_view text);
std::string_view trimBlanks(std::string_view text);

// "a" to "z" become "A" to "Z"; every other byte stays.
std::string upperCase(std::string_view text);

// 1-based position of the first occurrence of part at or after start, 0 when none.
// An empty part is found at start when start lies within a non-empty text. A start of 0
// is "Illegal function call", as it is for takeChars.
std::size_t findText(std::string_view text, std::string_view part, std::size_t start = 1);

// Up to count characters from the 1-based position start; empty when start is past the end.
std::string_view takeChars(std::string_view text, std::size_t start,
                           std::size_t count = std::string_view::npos);

// Throws "Illegal function call" when length passes kMaxTextLength.
void checkTextLength(std::size_t length);

}  // namespace tavrin
