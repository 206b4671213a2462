/*
 * Runs the same texts through counting and cutting with utf8 on and off, then checks where last
 * characters begin and what decodeCharacter reports for a valid and an invalid sequence.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin {
namespace {

TEST(Utf8, CharactersAreCountedAndCutWhole) {
  struct Case {
    std::string text;
    std::size_t characters;
    std::string firstSix;
  };
  for (const Case& c : {
           Case{"ARCHIVE", 7, "ARCHIV"},
           Case{"A\xC3\xA4\xC3\xA4\xC3\xA4", 4, "A\xC3\xA4\xC3\xA4\xC3\xA4"},  // Aäää
           Case{"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 7,
                "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"},  // ÄÖÜäöüß
           Case{"ab\xE2\x82\xAC\xF0\x9F\x98\x80xyz", 7, "ab\xE2\x82\xAC\xF0\x9F\x98\x80xy"},
           // Invalid bytes are characters of their own: a stray continuation, a lead cut
           // short, an overlong form, a surrogate.
           Case{"\xA9\xC3z\xC0\xAF\xED\xA0\x80", 8, "\xA9\xC3z\xC0\xAF\xED"},
           Case{"ab\xE2\x82", 4, "ab\xE2\x82"},
       }) {
    // Names the text in a failure message, as the checks below are shared by all cases.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(countCharacters(c.text, true), c.characters);
    EXPECT_EQ(firstCharacters(c.text, 6, true), c.firstSix);
    EXPECT_EQ(countCharacters(c.text, false), c.text.size());
    // A cut by bytes may split a character: in the second case 1 + 2 + 2 bytes leave room for only
    // the lead byte of the third ä.
    EXPECT_EQ(firstCharacters(c.text, 6, false), c.text.substr(0, 6));
  }
}

TEST(Utf8, TheLastCharacterBeginsAtItsLeadByte) {
  EXPECT_EQ(lastCharacterStart("caf\xC3\xA9", true), 3u);
  EXPECT_EQ(lastCharacterStart("caf\xC3\xA9", false), 4u);
  EXPECT_EQ(lastCharacterStart("x\xF0\x9F\x98\x80", true), 1u);
  EXPECT_EQ(lastCharacterStart("x\xC3", true), 1u);  // a lead byte alone is a character
  EXPECT_EQ(lastCharacterStart("\xA9\xA9", true), 1u);
  std::size_t length = 0;
  EXPECT_EQ(decodeCharacter("\xE2\x94\x82", 0, length), U'\u2502');
  EXPECT_EQ(length, 3u);
  // After E0 the second byte must be at least A0, so 80 is refused and length falls from 3 back to
  // 1.
  EXPECT_EQ(decodeCharacter("\xE0\x80\x80", 0, length), kInvalidCharacter);
  EXPECT_EQ(length, 1u);
}

}  // namespace
}  // namespace tavrin
