// The constant tables that the encoder, the extractor and the progress displays share:
// the symbol alphabet, the powers of two, the zero-run codes, the spinner characters and
// the quote character. They are fixed at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavrin {

// Symbol value v (0 to 63) is written as kSymbolAlphabet[v].
inline constexpr std::string_view kSymbolAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$";

inline constexpr std::array<int16_t, 7> kPowersOfTwo = {1, 2, 4, 8, 16, 32, 64};

// kZeroRunCodes[k - 1] stands for a run of k + 1 zero symbols ("(" for 2 ... "/" for 9).
inline constexpr std::string_view kZeroRunCodes = "()*+,-./";

// Code-page-437 byte 179 (a vertical bar), then "/-\".
inline constexpr std::string_view kSpinnerChars = "\xB3/-\\";

inline constexpr char kQuote = '"';

// Value of an alphabet character, -1 for any other byte.
int symbolValue(unsigned char c);

}  // namespace tavrin
