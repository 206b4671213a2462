// The lines of a binary script: the three header lines, the eight trailer lines that
// decode the data lines when the script runs, and the pair of lines at each page break.
// The first header line is put together at run time from two pieces, so that this
// program never holds the script marker in one piece and is not taken for a script.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// The two pieces of the first header line: "C" and the rest of it.
std::string_view headerLead();
std::string_view headerRest();
// The whole first header line (55 characters).
std::string headerLine1();
// Its first 54 characters, which mark a file as a binary script.
std::string scriptMarker();

// The second header line: opens the rebuilt file under baseName. A double quote or a
// byte below 32 would end the name's string or the line, so each is written as "_".
std::string headerLine2(std::string_view baseName);
std::string_view headerLine3();

// The trailer for a file of byteCount bytes, symbolCount symbols and the checksum.
std::array<std::string, 8> trailerLines(int64_t byteCount, int symbolCount, int checksum);

// The trailer's last line: once it is read, the script has ended.
inline constexpr std::string_view kLastTrailerLine = "LOOP WHILE S:NEXT:C$=C$+A$:END SUB";

// The page-break lines begin with these texts, the page number follows.
inline constexpr std::string_view kContinuedLead = "'>> Continued on pg. ";
inline constexpr std::string_view kStartLead = "'>> Start: pg. ";

// Last line of a page that another page follows, naming the next page.
std::string continuedLine(int nextPage);
// First line of every page but the first, naming the page.
std::string startLine(int page);

}  // namespace tavrin
