// How text becomes a number: the value of the number at the start of a text, in the
// grammar of a BASIC numeric input (hex and octal forms, blanks inside the number, type
// characters), and the conversion to a 16-bit integer with halves to even.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin {

// Text with no number at its start reads as 0. Throws "Type mismatch" for a type
// character that does not fit the number read.
double numericReading(std::string_view text);

// Rounds to the nearest whole number, a half to the even neighbour; outside -32768 to
// 32767 throws "Overflow".
int16_t toInteger(double x);

}  // namespace tavrin
