/*
 * Checks both transfer decoders with tables of inputs, expected bytes and expected flags. The
 * quoted-printable test decodes one line a row and also holds the literal-line shortcut to the
 * decoder's result; the base64 test feeds each row's pieces in order to one decoder and then
 * finishes it. Failures print the line or the row's name.
 */
#include "mail/transfer_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

TEST(QuotedPrintable, LinesDecodeByTheEncodingsRules) {
  struct Case {
    std::string line;
    std::string decoded;
    bool softBreak;
    bool valid;
  };
  // The length rows sit on both sides of the limit of 78: 78 characters are valid and 79 are not,
  // though both come out unchanged. A soft break counts its "=", so 77 characters and "=" are
  // still valid.
  const std::vector<Case> cases = {
      {"A=3DB", "A=B", false, true},
      {"'>>> Continued on page 2=20", "'>>> Continued on page 2 ", false, true},
      {"trailing blanks a transport added   \t", "trailing blanks a transport added", false, true},
      {"a soft break=", "a soft break", true, true},
      {"a soft break with blanks after it=  ", "a soft break with blanks after it", true, true},
      {"lower =c3=a9 case", "lower \xc3\xa9 case", false, true},
      {"=", "", true, true},
      {"bad =G1 escape", "bad =G1 escape", false, false},
      {"one digit at the end =4", "one digit at the end =4", false, false},
      {"=\xe9t\xe9", "=\xe9t\xe9", false, false},
      {std::string(78, 'x'), std::string(78, 'x'), false, true},
      {std::string(79, 'x'), std::string(79, 'x'), false, false},
      {std::string(77, 'x') + "=", std::string(77, 'x'), true, true},
      {"a line with nothing encoded", "a line with nothing encoded", false, true},
      {"", "", false, true},
  };
  for (const Case& c : cases) {
    // The text already in out must survive, which shows that the decoder appends and does not
    // overwrite.
    std::string out = "kept:";
    const QuotedPrintableLine r = decodeQuotedPrintableLine(c.line, out);
    EXPECT_EQ(out, "kept:" + c.decoded) << c.line;
    EXPECT_EQ(r.softBreak, c.softBreak) << c.line;
    EXPECT_EQ(r.valid, c.valid) << c.line;
    // A line taken as its bytes without decoding must decode to them.
    if (c.line.find('=') == std::string::npos &&
        isLiteralQuotedPrintableLineWithoutEquals(c.line)) {
      EXPECT_EQ(c.decoded, c.line);
      EXPECT_TRUE(c.valid && !c.softBreak) << c.line;
    }
  }
  // The check in the loop passes over lines the shortcut refuses, so these two make sure that it
  // does accept plain lines, up to the full 78 characters.
  EXPECT_TRUE(isLiteralQuotedPrintableLineWithoutEquals("a line with nothing encoded"));
  EXPECT_TRUE(isLiteralQuotedPrintableLineWithoutEquals(std::string(78, 'x')));
}

TEST(Base64, StreamsDecodeWhateverThePieces) {
  struct Case {
    std::string name;
    std::vector<std::string> pieces;
    std::string decoded;
    bool valid;
  };
  // The row with the cut quantum leaves two symbols waiting after "TW", and "Fu" must complete
  // them to "Man".
  const std::vector<Case> cases = {
      {"padded", {"Jz4+PiBTdGFydCBvZiBwYWdlIDEu"}, "'>>> Start of page 1.", true},
      {"line breaks and blanks", {"J z4+\r\n", "PiBT\n", "\tdGFy", "dA=="}, "'>>> Start", true},
      {"a quantum cut between pieces", {"TW", "Fu"}, "Man", true},
      {"one pad", {"TWE="}, "Ma", true},
      {"missing padding", {"TWE"}, "Ma", true},
      {"missing two pads", {"TQ"}, "M", true},
      {"nothing read after the padding", {"TQ==TWFu"}, "M", true},
      {"a character outside the alphabet", {"TW*Fu"}, "Man", false},
      {"a page saved decoded", {"'>>> Start of page 1."}, "", false},
  };
  for (const Case& c : cases) {
    // A new decoder for each row, since the end of decoding and an invalid mark both last for the
    // life of the object.
    Base64Decoder decoder;
    std::string out;
    for (const std::string& piece : c.pieces) decoder.take(piece, out);
    // Called for padded rows too, where it must add no bytes.
    decoder.finish(out);
    // The bytes of an invalid body are not compared: the letters of the page saved decoded are
    // themselves base64 symbols and do yield bytes, although its row lists none.
    if (c.valid) {
      EXPECT_EQ(out, c.decoded) << c.name;
    }
    EXPECT_EQ(decoder.valid(), c.valid) << c.name;
  }
}

}  // namespace
}  // namespace tavrin
