#include "extract/script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tavrin_error.h"

namespace tavrin {
namespace {

TEST(ScriptLinesTest, DataLineSymbols) {
  struct Case {
    const char* line;
    std::string symbols;
  };
  const std::vector<Case> cases = {
      {"G\"*$d\"", "aaaa$d"},
      // Each code stands for its run: "(" two, ")" three ... "/" nine.
      {"G\"b(b)b*b+b,b-b.b/b", "baabaaabaaaabaaaaabaaaaaabaaaaaaabaaaaaaaabaaaaaaaaab"},
      {"G\"ab\"", "ab"},
      {"G\"ab  ", "ab"},    // blanks added on the way are trimmed
      {"G\"ab\"  ", "ab"},  // ... also after the closing quote, which stays the last
      {"G\"a b\"", "a b"},  // a blank inside stays
      {"G\"\"", ""},
      {"G\"", ""},
      {"G", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string symbols = "x";
    appendDataLine(symbols, c.line);
    EXPECT_EQ(symbols, "x" + c.symbols);
  }
}

// Only the two page-break lines switch skipping; any other apostrophe line is a remark.
TEST(ScriptLinesTest, LineKinds) {
  struct Case {
    std::string_view line;
    ScriptLineKind kind;
  };
  for (const Case& c : std::vector<Case>{
           {"G\"abc", ScriptLineKind::Data},
           {"g\"abc", ScriptLineKind::Other},
           {"", ScriptLineKind::Other},
           {"'>> Continued on pg. 2", ScriptLineKind::Continued},
           {"'>> Continued on pg.", ScriptLineKind::Continued},
           {"'>> Start: pg. 2", ScriptLineKind::Started},
           {"'>> Start: pg.7", ScriptLineKind::Started},
           {"'Twas a fine day.", ScriptLineKind::Remark},
           {"'", ScriptLineKind::Remark},
           {"'>> Continued on page 2", ScriptLineKind::Remark},
           {"'=Bad", ScriptLineKind::Remark},
           {" '>> Start: pg. 2", ScriptLineKind::Other},
       }) {
    EXPECT_EQ(scriptLineKind(c.line), c.kind) << c.line;
  }
}

TEST(ScriptLinesTest, SymbolStringStaysWithinTheTextLimit) {
  std::string symbols(32760, 'a');
  appendDataLine(symbols, "G\"abcdefg");
  EXPECT_EQ(symbols.size(), 32767u);
  EXPECT_THROW(appendDataLine(symbols, "G\"b"), TavrinError);
  // One line whose codes alone expand past the limit.
  std::string codes = "G\"" + std::string(3700, '/');
  std::string fresh;
  EXPECT_THROW(appendDataLine(fresh, codes), TavrinError);
}

TEST(ScriptLinesTest, TrailerLines) {
  const std::string t1 = "N=60:K=255:IF LEN(C$)<>80 THEN ?\"Bad script!\":END";
  EXPECT_TRUE(isTrailerStart(t1));
  EXPECT_FALSE(isTrailerStart("N=60 is fine"));
  EXPECT_FALSE(isTrailerStart("Bad"));
  EXPECT_TRUE(isTrailerStart("x=Bad"));
  EXPECT_EQ(statedByteCount(t1), 60);
  EXPECT_EQ(statedSymbolCount(t1), 80);
  EXPECT_THROW(statedSymbolCount("N=60:K=255:Bad"), TavrinError);
  EXPECT_EQ(statedChecksum("?:IF C=255 THEN ?\"Ok\":END"), 255);
}

}  // namespace
}  // namespace tavrin
