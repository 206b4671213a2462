#include "format/script_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace tavrin {
namespace {

TEST(ScriptFormat, FirstHeaderLineAndMarker) {
  const std::string line = headerLine1();
  ASSERT_EQ(line.size(), 55u);
  // The expected text is checked in two halves, so this test holds no copy of it either.
  EXPECT_EQ(line.substr(0, 21), "CLS:?STRING$(50,178):");
  EXPECT_EQ(line.substr(21), "DEFINT A-Z 'Created by Tavrin! 6.1");
  EXPECT_EQ(std::string(headerLead()) + std::string(headerRest()), line);
  EXPECT_EQ(headerLead(), "C");
  EXPECT_EQ(scriptMarker(), line.substr(0, 54));
}

// A program that held the marker in one piece would be classified as a script itself.
void expectNoMarkerIn(const std::string& path) {
  const std::string bytes = testing::readFile(path);
  ASSERT_GT(bytes.size(), 1000u) << path;
  // The rest alone is in the program; the lead in front of it is not.
  ASSERT_NE(bytes.find(headerRest()), std::string::npos) << path;
  EXPECT_EQ(bytes.find(scriptMarker()), std::string::npos) << path;
}

TEST(ScriptFormat, LinkedProgramHoldsNoContiguousMarker) { expectNoMarkerIn("/proc/self/exe"); }

TEST(ScriptFormat, UnsafeBytesOfTheBaseNameBecomeUnderscores) {
  const std::string lead = "FOR A=0 TO 6:P(A)=2^A:NEXT:OPEN \"B\",1,\"";
  struct Case {
    std::string name;
    std::string written;
  };
  const Case cases[] = {
      {"DATA.BIN", "DATA.BIN"},
      {"A\"B.BIN", "A_B.BIN"},
      {std::string("X\tY\r\n\x1F", 6) + std::string(1, '\0'), "X_Y____"},
      {" ~\x7F\x80\xFF", " ~\x7F\x80\xFF"},  // blanks and bytes from 127 up are harmless
      // A leading dot is written as the extractor rebuilds it, the later ones as they are.
      {".hidden", "_hidden"},
      {"...", "_.."},
      {"a.b.", "a.b."},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(headerLine2(tc.name), lead + tc.written);
  }
  EXPECT_EQ(headerLine3(), "T$=\"abcdefghijklmnopqrstuvwxyz\":T$=T$+UCASE$(T$)+\"0123456789#$");
}

TEST(ScriptFormat, TrailerCarriesItsThreeNumbersInBareDigits) {
  const auto trailer = trailerLines(24000, 32000, 0);
  EXPECT_EQ(trailer[0], "N=24000:K=255:IF LEN(C$)<>32000 THEN ?\"Bad script!\":END");
  EXPECT_EQ(trailer[3], "?:IF C=0 THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END");
  EXPECT_EQ(trailerLines(4, 6, 3)[3], "?:IF C=3 THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END");
  // Readers find the byte count at the 3rd character and the checksum at the 8th.
  EXPECT_EQ(trailerLines(60, 80, 255)[0].substr(2, 3), "60:");
  EXPECT_EQ(trailerLines(60, 80, 255)[3].substr(7, 4), "255 ");
  for (const auto& line : trailer) EXPECT_LE(line.size(), 71u) << line;
}

TEST(ScriptFormat, PageBreakLines) {
  EXPECT_EQ(continuedLine(2), "'>> Continued on pg. 2");
  EXPECT_EQ(startLine(2), "'>> Start: pg. 2");
  EXPECT_EQ(continuedLine(10), "'>> Continued on pg. 10");
  EXPECT_EQ(startLine(10), "'>> Start: pg. 10");
}

}  // namespace
}  // namespace tavrin
