// The lines of a binary script: the three header lines, the data-line lead, the eight
// trailer lines that decode the data lines when the script runs, the pair of lines at each
// page break and the page file names. The writer and the reader of scripts both take their
// texts from here. The first header line is put together at run time from two pieces, so
// that this program never holds the script marker in one piece and is not taken for a script.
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

// The second header line begins with this text; the rebuilt file's name follows it.
inline constexpr std::string_view kNameLineLead = "FOR A=0 TO 6:P(A)=2^A:NEXT:OPEN \"B\",1,\"";
inline constexpr std::string_view kHeaderLine3 =
    "T$=\"abcdefghijklmnopqrstuvwxyz\":T$=T$+UCASE$(T$)+\"0123456789#$";

// The second header line: opens the rebuilt file under baseName. A double quote or a
// byte below 32 would end the name's string or the line, so each is written as "_"; a
// leading "." is written as "_" too (see unhideName).
std::string headerLine2(std::string_view baseName);
// The name a script's file is rebuilt under never makes a hidden file: a leading "." of
// name becomes "_". The writer carries the name so, and the extractor rebuilds it so.
void unhideName(std::string& name);
inline std::string_view headerLine3() { return kHeaderLine3; }

// Every data line starts with "G" and a double quote; every one but the last has exactly
// this many characters, the lead included, and the last at most one more (its closing quote).
inline constexpr std::string_view kDataLineLead = "G\"";
inline constexpr std::size_t kDataLineLength = 65;

// The script checksum after one more symbol, as the trailer's decoder computes it.
inline int nextChecksum(int checksum, int symbol) {
  int c = (checksum + symbol) * 2;
  return c / 256 + (c & 255);
}

// The trailer lines, the numbers aside: T1 is kCountsLead + n + kCountsMiddle + k +
// kCountsTail, T4 is kChecksumLead + c + kChecksumTail, the others are fixed.
inline constexpr std::string_view kCountsLead = "N=";
inline constexpr std::string_view kCountsMiddle = ":K=255:IF LEN(C$)<>";
inline constexpr std::string_view kCountsTail = " THEN ?\"Bad script!\":END";
inline constexpr std::string_view kChecksumLead = "?:IF C=";
inline constexpr std::string_view kChecksumTail = " THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END";
inline constexpr std::array<std::string_view, 5> kDecoderLines = {
    "FOR A=1 TO N:LOCATE 1:?STRING$(50/N*A,177):IF L=0 THEN GOSUB G:L=6",        // T2
    "W=T\\P(6-L):GOSUB G:W=W OR T*P(L):L=L-2:B$=CHR$(W AND K):PUT 1,,B$:NEXT",   // T3
    "G:I=I+1:T=INSTR(T$,MID$(C$,I,1))-1:C=(C+T)*2:C=C\\256+(C AND 255):RETURN",  // T5
    "SUB G(A$):SHARED C$:FOR Q=2 TO 9:DO:S=INSTR(A$,CHR$(Q+38))",                // T6
    "IF S THEN A$=LEFT$(A$,S-1)+STRING$(Q,97)+MID$(A$,S+1)",                     // T7
};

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

// The page file of a script: "DATA" and 10 give "DATA10.BAS", the whole name in upper case.
std::string scriptPageFileName(std::string_view prefix, int64_t pageNumber);

}  // namespace tavrin
