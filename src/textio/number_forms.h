// How numbers become text: print form (" 12 "), string form (" 12"), bare digits ("12"),
// and the two fixed percent formats of the progress displays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

std::string printForm(int64_t n);   // sign position, digits, one blank
std::string stringForm(int64_t n);  // sign position and digits
std::string bareDigits(int64_t n);  // digits only, for n >= 0

// "! ###%": the first character of text, a blank, n right-aligned in 3 columns, "%".
std::string formatMarkPercent(std::string_view text, int64_t n);
// " ###%": a blank, n right-aligned in 3 columns, "%".
std::string formatPercent(int64_t n);

}  // namespace tavrin
