#include "capture/capture_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/script_format.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(CaptureSearch, OnlyAMarkerAtTheStartOfALineCountsAndTheScriptWins) {
  const std::string mail(5000, 'm');
  const std::string script = scriptMarker() + "1\r\n";
  const std::string page = "'>>> Start of page 2.\r\n";
  const std::string start = "'>> Start: pg. 2\r\n";
  struct Case {
    std::string name;
    std::string input;
    CaptureFound found;
    int64_t position;
  };
  const std::vector<Case> cases = {
      {"no marker", mail + "\r\n", CaptureFound::Nothing, 0},
      {"quoted markers", mail + "\r\n> " + script + "> " + page, CaptureFound::Nothing, 0},
      {"script marker", mail + "\r\n" + script, CaptureFound::Script, 5003},
      {"script after a page marker", mail + "\n" + page + script, CaptureFound::Script,
       5002 + static_cast<int64_t>(page.size())},
      {"page marker, LF", mail + "\n" + page, CaptureFound::Message, 5002},
      {"page marker, CR", mail + "\r" + page, CaptureFound::Message, 5002},
      {"start line and data line", mail + "\r\n" + start + "G\"abc\r\n",
       CaptureFound::ScriptWithoutPage1, 5003},
      {"start line without data", mail + "\r\n" + start + "N=3:K=255\r\n", CaptureFound::Nothing,
       0},
      // A line of a note that merely begins with "G" is no data line, nor is a start line
      // without its page number a start line.
      {"start line and a line beginning with G", mail + "\r\n" + start + "Goes at the top\r\n",
       CaptureFound::Nothing, 0},
      {"start line and a data line of 64 characters",
       mail + "\r\n" + start + "G\"" + std::string(64, 'a') + "\r\n", CaptureFound::Nothing, 0},
      {"start line without a number", mail + "\r\n'>> Start: pg.\r\nG\"abc\r\n",
       CaptureFound::Nothing, 0},
      {"quoted start line", mail + "\r\n> " + start + "G\"abc\r\n", CaptureFound::Nothing, 0},
      // A Ctrl-Z left before a page file's first line by the end mark of the one before.
      {"page marker after a Ctrl-Z", mail + "\r\n\x1A" + page, CaptureFound::Message, 5003},
      {"script marker after a Ctrl-Z", mail + "\n\x1A" + script, CaptureFound::Script, 5002},
      {"start line after a Ctrl-Z", mail + "\r\n\x1A" + start + "G\"abc\"\r\n",
       CaptureFound::ScriptWithoutPage1, 5003},
      {"a Ctrl-Z before a quoted marker", mail + "\r\n\x1A> " + page, CaptureFound::Nothing, 0},
      // A text line that the wrapper protected with its lead holds no marker.
      {"markers after protecting leads",
       mail + "\r\n-" + page + "\r\n--\x1A" + script + "\r\n-" + start + "G\"abc\r\n",
       CaptureFound::Nothing, 0},
      {"a page marker outweighs a start line", mail + "\r\n" + start + "G\"abc\r\n" + page,
       CaptureFound::Message, 5003 + static_cast<int64_t>(start.size()) + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile("box", c.input);
    auto fs = makePosixFileSystem();
    LineReader in(*fs, "box");
    in.seek(100);  // the search reads from the first byte wherever the reader stands
    ScriptedKeys keys("");
    Console console(25, nullptr, &keys);
    const CaptureSearch search = searchWholeInput(console, in);
    EXPECT_EQ(search.found, c.found);
    EXPECT_EQ(search.position, c.position);
  }
}

}  // namespace
}  // namespace tavrin
