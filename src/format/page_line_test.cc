#include "format/page_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/message_format.h"
#include "format/script_format.h"

namespace tavrin {
namespace {

using enum PageLineKind;

struct Row {
  std::string line;
  PageLine expected;
};

void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const PageLine got = classifyPageLine(row.line);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(row.expected.kind)) << row.line;
    EXPECT_EQ(got.page, row.expected.page) << row.line;
    EXPECT_EQ(got.lead, row.expected.lead) << row.line;
  }
}

// Every line the writers write, as they write it, and with the line ends and trailing
// blanks that mail adds.
TEST(PageLine, EveryLineOfBothFormats) {
  const std::array<std::string, 8> trailer = trailerLines(60, 80, 255);
  std::vector<Row> rows = {
      {headerLine1(), {ScriptMarker, 1}},
      {scriptMarker() + "9", {ScriptMarker, 1}},  // a later minor version
      {headerLine2("DATA.BIN"), {ScriptName}},
      {std::string(headerLine3()), {ScriptAlphabet}},
      {"G\"" + std::string(63, '$'), {ScriptData}},
      {"G\"Hj2y\"", {ScriptData}},
      {trailer[0], {ScriptCounts}},
      {trailer[1], {ScriptDecoder}},
      {trailer[2], {ScriptDecoder}},
      {trailer[3], {ScriptChecksum}},
      {trailer[4], {ScriptDecoder}},
      {trailer[5], {ScriptDecoder}},
      {trailer[6], {ScriptDecoder}},
      {trailer[7], {ScriptEnd}},
      {startLine(2), {ScriptStart, 2}},
      {startLine(123456789), {ScriptStart, 123456789}},
      {continuedLine(10), {ScriptContinued, 10}},
      {"'>> Recovery page", {Recovery}},
      {std::string(kSnipBannerTop), {BannerTop}},
      {std::string(kSnipBannerBottom), {BannerBottom}},
      {std::string(kCreationLine), {Creation}},
      {pageMarkerLine(1), {MessageStart, 1}},
      {pageMarkerLine(10), {MessageStart, 10}},
      {continuationLine(2), {MessageContinued, 2}},
  };
  const std::size_t written = rows.size();
  for (std::size_t i = 0; i < written; ++i) {
    for (const char* tail : {"\r\n", "\n", "\r", "  ", " \r\n"}) {
      rows.push_back({rows[i].line + tail, rows[i].expected});
    }
  }
  expectRows(rows);
}

TEST(PageLine, LookAlikesAreOtherLinesOrCarryNoPage) {
  expectRows({
      // No digits, or more than a page number has: the kind of line, but no page.
      {"'>>> Start of page two.", {MessageStart, 0}},
      {"'>>> Start of page", {MessageStart, 0}},
      {"'>>> Start of page 1234567890.", {MessageStart, 0}},
      {"'>>> Start of page 0.", {MessageStart, 0}},
      {"'>> Start: pg.", {ScriptStart, 0}},
      {"'>> Start: pg. x2", {ScriptStart, 0}},
      {"'>> Start: pg. 1234567890", {ScriptStart, 0}},
      {"'>> Continued on pg.", {ScriptContinued, 0}},
      {"'>>> Continued on page", {MessageContinued, 0}},
      // Quoted copies are no page lines, whatever they quote.
      {"> '>>> Start of page 2.", {Quoted, 2, 2}},
      {">'>>> Start of page 2.", {Quoted, 2, 1}},
      {">> '>> Start: pg. 3", {Quoted, 3, 3}},
      {"> > '>> Continued on pg. 4", {Quoted, 4, 4}},
      {"| '>>> Continued on page 5 ", {Quoted, 5, 2}},
      {"> " + headerLine1(), {Quoted, 1, 2}},
      {">> " + std::string(kSnipBannerTop), {Quoted, 0, 3}},
      {"> > G\"Hj2y\"\r\n", {Quoted, 0, 4}},
      // Quote prefixes in front of anything else are plain text.
      {"> Hello", {}},
      {"|'>>> Start of page 2.", {}},
      {">", {}},
      // A leading blank, or an unrelated first character.
      {" '>>> Start of page 2.", {}},
      {" " + headerLine1(), {}},
      {"\t'>> Start: pg. 2", {}},
      {"'>>Start: pg. 2", {}},
      {"'>>>> Start of page 2.", {}},
      {"", {}},
      {"\r\n", {}},
      {"'", {}},
      {"'Twas a fine day.", {}},
      {"'______O_/_", {}},  // shorter than the closing mark
      // The script marker needs its whole 54 characters.
      {headerLine1().substr(0, 53), {}},
      // Trailer lines need their numbers and their fixed text.
      {"N=:K=255:IF LEN(C$)<>80 THEN ?\"Bad script!\":END", {}},
      {"N=60:K=255:IF LEN(C$)<> THEN ?\"Bad script!\":END", {}},
      {"N=60:K=255:IF LEN(C$)<>80 THEN ?\"Bad script!\":EN", {}},
      {"?:IF C= THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END", {}},
      {"LOOP WHILE S:NEXT:C$=C$+A$:END", {}},
  });
}

TEST(PageLine, CtrlZBeforeALineOfEitherFormatIsPassedOver) {
  expectRows({
      {"\x1A" + startLine(2), {ScriptStart, 2, 1}},
      {"\x1A" + pageMarkerLine(3) + "\r\n", {MessageStart, 3, 1}},
      {"\x1A" + std::string(kSnipBannerTop), {BannerTop, 0, 1}},
      {"\x1A" + headerLine1(), {ScriptMarker, 1, 1}},
      // In front of any other line it is a byte of that line.
      {"\x1AHello", {}},
      {"\x1A", {}},
      {"\x1A\x1A" + startLine(2), {}},
      {"\x1A> " + startLine(2), {}},
  });
}

TEST(PageLine, DataLineAsTheEncoderWritesIt) {
  struct Case {
    std::string line;
    bool data;
  };
  const Case cases[] = {
      {"G\"" + std::string(63, 'a'), true},          // a full line, no closing quote
      {"G\"" + std::string(63, 'Z') + "\"", true},   // 63 characters and the closing quote
      {"G\"()*+,-./\"", true},                       // every zero-run code
      {"G\"aA0#$\"", true},                          // the ends of the alphabet
      {"G\"x", true},                                // one character
      {"G\"Hj2y\"   ", true},                        // trailing blanks
      {"G\"Hj2y   ", true},                          //
      {"G\"" + std::string(64, 'a'), false},         // one character too many
      {"G\"" + std::string(64, 'a') + "\"", false},  //
      {"G\"", false},                                // no content
      {"G\"\"", false},                              // a closing quote alone
      {"G\"Hj 2y\"", false},                         // a blank inside
      {"G\"Hj2y\"\"", false},                        // two quotes
      {"G\"Hj%y\"", false},                          // outside the alphabet
      {"G\"Hj2y'", false},                           //
      {"Goes at the top of the page", false},        // begins with G, nothing more
      {"G'Hj2y\"", false},                           //
      {"g\"Hj2y\"", false},                          //
      {" G\"Hj2y\"", false},                         // a leading blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isStrictDataLine(c.line), c.data) << c.line;
    EXPECT_EQ(classifyPageLine(c.line).kind == ScriptData, c.data) << c.line;
  }
}

TEST(PageLine, QuotePrefixes) {
  struct Case {
    std::string_view line;
    std::size_t length;
  };
  const Case cases[] = {
      {"> a", 2}, {">a", 1},    {">> a", 3}, {"> > a", 4}, {"| a", 2}, {"> | > a", 6},
      {"|a", 0},  {"a > b", 0}, {" > a", 0}, {"", 0},      {">>>", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(quotePrefixLength(c.line), c.length) << c.line;
}

}  // namespace
}  // namespace tavrin
