/*
 * Builds the lines of a BASIC program that decodes itself, from constants and the name, counts and
 * page numbers passed in. The header sets up the powers of two P, the output file and the alphabet
 * T$; the trailer turns the symbols in C$ back into bytes. The lines share these BASIC variables,
 * so they must change together.
 */
#include "encode/script_format.h"

#include "common/shared_tables.h"

namespace tavrin {

namespace {

// Read through a volatile pointer, the lead cannot be folded into the rest at compile
// time, and its terminating NUL keeps it apart from the rest in the program's data.
const char* const volatile kHeaderLead = "C";
constexpr std::string_view kHeaderRest = "LS:?STRING$(50,178):DEFINT A-Z 'Created by Tavrin! 6.1";

constexpr std::string_view kHeaderLine2 = "FOR A=0 TO 6:P(A)=2^A:NEXT:OPEN \"B\",1,\"";
constexpr std::string_view kHeaderLine3 =
    "T$=\"abcdefghijklmnopqrstuvwxyz\":T$=T$+UCASE$(T$)+\"0123456789#$";

constexpr std::string_view kTrailer2 =
    "FOR A=1 TO N:LOCATE 1:?STRING$(50/N*A,177):IF L=0 THEN GOSUB G:L=6";
// Four symbols make three bytes, low bits first: L falls 6, 4, 2, 0, and each byte joins what is
// left of T to low bits of the next symbol.
constexpr std::string_view kTrailer3 =
    "W=T\\P(6-L):GOSUB G:W=W OR T*P(L):L=L-2:B$=CHR$(W AND K):PUT 1,,B$:NEXT";
// Symbols 63 and 3 from C=0 give 126, then 258, which folds to 1+2=3.
constexpr std::string_view kTrailer5 =
    "G:I=I+1:T=INSTR(T$,MID$(C$,I,1))-1:C=(C+T)*2:C=C\\256+(C AND 255):RETURN";
// The characters "(" to "/" stand for runs of 2 to 9 letters "a"; "*" becomes "aaaa".
constexpr std::string_view kTrailer6 = "SUB G(A$):SHARED C$:FOR Q=2 TO 9:DO:S=INSTR(A$,CHR$(Q+38))";
constexpr std::string_view kTrailer7 = "IF S THEN A$=LEFT$(A$,S-1)+STRING$(Q,97)+MID$(A$,S+1)";

std::string digits(int64_t n) { return std::to_string(n); }

}  // namespace

std::string_view headerLead() { return kHeaderLead; }
std::string_view headerRest() { return kHeaderRest; }

std::string headerLine1() {
  std::string line(headerLead());
  line += kHeaderRest;
  return line;
}

std::string scriptMarker() {
  std::string marker = headerLine1();
  marker.pop_back();
  return marker;
}

std::string headerLine2(std::string_view baseName) {
  std::string line(kHeaderLine2);
  for (char c : baseName) {
    // Without the cast, bytes from 128 up would be negative where char is signed and become "_".
    auto byte = static_cast<unsigned char>(c);
    line.push_back(byte < 32 || c == kQuote ? '_' : c);
  }
  return line;
}

std::string_view headerLine3() { return kHeaderLine3; }

std::array<std::string, 8> trailerLines(int64_t byteCount, int symbolCount, int checksum) {
  return {
      "N=" + digits(byteCount) + ":K=255:IF LEN(C$)<>" + digits(symbolCount) +
          " THEN ?\"Bad script!\":END",
      std::string(kTrailer2),
      std::string(kTrailer3),
      "?:IF C=" + digits(checksum) + " THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END",
      std::string(kTrailer5),
      std::string(kTrailer6),
      std::string(kTrailer7),
      std::string(kLastTrailerLine),
  };
}

std::string continuedLine(int nextPage) { return std::string(kContinuedLead) + digits(nextPage); }
std::string startLine(int page) { return std::string(kStartLead) + digits(page); }

}  // namespace tavrin
