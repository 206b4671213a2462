// The line rules by which the extractor reads a captured binary script: what kind of line
// it is, the rebuilt file's name in the second header line, the symbols a data line
// carries, and the three numbers that the trailer states.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// Internal message of the extractor's own checks; the mode shows its own words instead.
inline constexpr const char* kNotAScript = "Not a readable binary script";

enum class ScriptLineKind {
  Data,       // begins with a capital "G"
  Continued,  // begins with "'>> Continued on pg.": skipping starts
  Started,    // begins with "'>> Start: pg.": skipping ends
  Remark,     // any other line that begins with an apostrophe: junk, never a trailer line
  Other,      // anything else, the empty line included
};

ScriptLineKind scriptLineKind(std::string_view line);

// The name after ",1," and its quote in header line H2, cut to its last part (after the
// last "\", ":" or "/") so that the file is always made in the current directory. Throws
// when H2 holds no ",1," or the last part, without trailing blanks, is empty, "." or "..".
// Control characters become "_", and so does a leading ".": no name is hidden.
std::string outputNameFromHeader(std::string_view header);

// Appends a data line's symbols to symbols: the lead dropped, a quote that ends the line
// dropped, zero-run codes expanded, trailing blanks trimmed. Throws "Illegal function call"
// when a text would pass the text limit.
void appendDataLine(std::string& symbols, std::string_view line);

// The first trailer line: its second character is "=" and it holds "Bad".
bool isTrailerStart(std::string_view line);

// The byte count, read from the third character of the first trailer line on.
int16_t statedByteCount(std::string_view trailer);
// The symbol count, read after "$)<>" in the first trailer line; throws when that is absent.
double statedSymbolCount(std::string_view trailer);
// The checksum, read from the eighth character of the checksum line on.
int16_t statedChecksum(std::string_view checksumLine);

}  // namespace tavrin
