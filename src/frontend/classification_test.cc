/*
 * Checks how a block of bytes, and then a whole input file, is sorted into encoding, wrapping,
 * extracting or filtering, and which marker position is reported with the result. The first test
 * feeds small in-memory blocks straight to the classifier. The second writes a 5000-byte file and
 * goes through the file system, to pin down how far into a file the marker search reaches.
 * Expected positions are 1-based, and 0 stands for no marker that counts.
 */
#include "frontend/classification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/script_format.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

// This is 18 bytes long, and the expected positions below depend on that length.
const std::string kPage = "'>>> Start of page";

// Filler that is neither a control byte nor a high byte, so it moves other bytes along without
// affecting the counts.
std::string text(std::size_t n) { return std::string(n, 't'); }
std::string high(std::size_t n) { return std::string(n, '\xE9'); }

// Each limit is tested from both sides: a NUL at byte 20 against byte 21, and 12 high bytes
// against 13 within the first 20.
TEST(Classification, BlocksByMarkersControlBytesAndHighBytes) {
  const std::string script = scriptMarker();
  struct Case {
    const char* what;
    std::string block;
    Mode expected;
    int64_t markerPosition;  // 0: not set
  };
  // A position is the count of bytes before the marker plus one. With "x", the 18-byte page marker
  // and CR LF in front, the script marker stands at 1 + 18 + 2 + 1 = 22.
  const std::vector<Case> cases = {
      {"one letter", "A", Mode::WrapMessage, 0},
      {"one tab", "\t", Mode::EncodeBinary, 0},
      {"NUL at 21 lies past the window", text(20) + std::string(1, '\0'), Mode::WrapMessage, 0},
      {"NUL at 20 lies inside it", text(19) + std::string(1, '\0'), Mode::EncodeBinary, 0},
      {"form feed", "ab\fcd", Mode::EncodeBinary, 0},
      {"Ctrl-Z", "abc\x1a", Mode::EncodeBinary, 0},
      {"line ends pass", "ab\r\ncd\n\re\r\n", Mode::WrapMessage, 0},
      {"DEL is text", std::string(20, '\x7f'), Mode::WrapMessage, 0},
      {"12 high bytes", high(12) + text(8), Mode::WrapMessage, 0},
      {"13 high bytes", high(13) + text(7), Mode::EncodeBinary, 0},
      {"13th high byte at 21", text(8) + high(13), Mode::WrapMessage, 0},
      {"line ends among 12 high bytes", high(6) + "\r\n" + high(6) + "\n\r" + text(4),
       Mode::WrapMessage, 0},
      {"line ends among 13 high bytes", high(7) + "\r\n" + high(6) + "\r\n" + text(3),
       Mode::EncodeBinary, 0},
      {"page marker at 1", kPage + " 1.\r\n\x01\x02", Mode::FilterMessage, 1},
      {"script marker at 1", script + "1\r\n", Mode::ExtractScript, 1},
      {"script marker with another minor digit", script + "7", Mode::ExtractScript, 1},
      {"script marker after control bytes", "\x01\x02\r\n" + script, Mode::ExtractScript, 5},
      {"page marker first, script marker later", "x" + kPage + "\r\n" + script, Mode::ExtractScript,
       22},
      {"page marker twice: the first counts", text(3) + kPage + kPage, Mode::FilterMessage, 4},
      {"marker cut short", script.substr(0, 53), Mode::WrapMessage, 0},
      // A marker in a quoted line (a reply's copy of a page) does not count, wherever it
      // stands in that line; the next one that is not quoted does.
      {"quoted page marker", "> " + kPage + " 2.\r\nHello", Mode::WrapMessage, 0},
      {"quoted script marker", "Hi\r\n>> " + script + "1\r\n", Mode::WrapMessage, 0},
      {"every marker quoted", "> " + kPage + " 1.\n| " + kPage + " 2.\n> > x " + script,
       Mode::WrapMessage, 0},
      {"quoted, then a page marker", "> " + kPage + " 1.\r\n" + kPage + " 1.", Mode::FilterMessage,
       26},
      {"quoted script marker, then a page marker", ">" + script + "\n" + kPage, Mode::FilterMessage,
       57},
      {"a bar without its blank quotes nothing", "|" + kPage, Mode::FilterMessage, 2},
      // A marker right after protecting leads at the start of a line is a protected text line.
      {"page marker after a lead", "-" + kPage + " 1.\r\ntext", Mode::WrapMessage, 0},
      {"script marker after leads and a Ctrl-Z", text(20) + "\n--\x1A" + script, Mode::WrapMessage,
       0},
      {"page marker after one Ctrl-Z begins its line", "\x1A" + kPage + " 1.", Mode::FilterMessage,
       2},
      // A marker that begins a line decides over any inside a line, before or after it.
      {"quoted page, then the page", "> " + kPage + " 2.\r\n" + kPage + " 1.", Mode::FilterMessage,
       26},
      {"script marker inside a line, page marker beginning one", "x" + script + "\r\n" + kPage,
       Mode::FilterMessage, 58},
      {"a marker after a lead does not hide one inside a line", "-" + kPage + "\nx" + kPage,
       Mode::FilterMessage, 22},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a position found in one block cannot pass for the result of the
    // next.
    int64_t position = 0;
    EXPECT_EQ(classifyBlock(c.block, position), c.expected) << c.what;
    EXPECT_EQ(position, c.markerPosition) << c.what;
  }
}

TEST(Classification, OnlyTheFirst4096BytesOfTheFileAreSearched) {
  testing::TempDir dir;
  const std::string marker = scriptMarker();
  struct Case {
    std::size_t markerAt;  // 1-based
    Mode expected;
    int64_t markerPosition;
  };
  // The marker is 54 bytes: starting at 4043 it ends at byte 4096.
  for (Case c : {Case{4043, Mode::ExtractScript, 4043}, Case{4044, Mode::WrapMessage, 0},
                 Case{4095, Mode::WrapMessage, 0}}) {
    // For 4043 this puts 4042 filler bytes before the marker, whose last byte is then 4042 + 54 =
    // 4096.
    std::string bytes = text(c.markerAt - 1) + marker;
    // Pads to the size passed to classifyInput below. The subtraction is unsigned, so the marker
    // must end by byte 5000.
    bytes += text(5000 - bytes.size());
    testing::writeFile("big.txt", bytes);
    auto fs = makePosixFileSystem();
    // Fresh settings for each case, since the position is read back from them.
    RunSettings settings;
    settings.inputName = "big.txt";
    EXPECT_EQ(classifyInput(*fs, 5000, settings), c.expected) << c.markerAt;
    EXPECT_EQ(settings.markerPosition, c.markerPosition) << c.markerAt;
  }
}

}  // namespace
}  // namespace tavrin
