// Captures crafted or damaged to make a reader misbehave (tests/fixtures/hostile, made by
// make_fixtures.py there): names that climb out of the directory or hold control
// characters, a name that is the input itself, more symbols than a text holds, numbers out
// of range, markers at the edge of the classified block, and captures of hundreds of
// megabytes whose end never comes. Each ends with its own closing line and status, leaves
// exactly the files it should, and never changes the capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  return readFile(sourceDir() + "/tests/fixtures/hostile/" + name);
}

// The transcript's last n lines that are not empty, joined by "|".
std::string lastLines(const std::string& transcript, std::size_t n) {
  std::vector<std::string> lines = transcriptLines(transcript);
  std::erase(lines, "");
  std::string last;
  for (std::size_t i = lines.size() - std::min(n, lines.size()); i < lines.size(); ++i) {
    last += (last.empty() ? "" : "|") + lines[i];
  }
  return last;
}

std::string lastLine(const std::string& transcript) { return lastLines(transcript, 1); }

const std::string kData = std::string("\0\0\0\xFF", 4);  // what the intact script carries

TEST(HostileCapture, EachEndsAsItShouldAndLeavesOnlyWhatItShould) {
  const std::string error = "Error reading script.";
  const std::string bad = "Bad checksum or incomplete script!";
  struct Case {
    std::string fixture;
    std::string last;  // the transcript's last line
    int status;
    std::vector<std::string> made;                          // files besides the capture
    std::optional<std::string> madeBytes = std::nullopt;    // the content of made[0]
    std::optional<std::uintmax_t> madeSize = std::nullopt;  // its size, content unknown
  };
  const std::vector<Case> cases = {
      {"name_with_directories.txt", "EVIL.BIN successfully extracted.", 0, {"EVIL.BIN"}, kData},
      {"name_with_slashes.txt", "EVIL.BIN successfully extracted.", 0, {"EVIL.BIN"}, kData},
      {"name_with_drive.txt", "EVIL.BIN successfully extracted.", 0, {"EVIL.BIN"}, kData},
      {"name_dotdot.txt", error, 1, {}},
      {"name_empty.txt", error, 1, {}},
      // Control characters of a name become "_", as the encoder writes them.
      {"name_control_chars.txt",
       "EV_[2J_IL.BIN successfully extracted.",
       0,
       {"EV_[2J_IL.BIN"},
       kData},
      {"name_is_input.txt", error, 1, {}},
      {"too_many_symbols.txt", error, 1, {"DATA.BIN"}, ""},
      // A character outside the alphabet has the value -1: four bytes, a wrong checksum.
      {"symbols_outside_alphabet.txt", bad, 1, {"DATA.BIN"}, std::nullopt, 4},
      {"byte_count_out_of_range.txt", error, 1, {"DATA.BIN"}, ""},
      {"byte_count_zero.txt", "\u2593\u2593" + error, 1, {"DATA.BIN"}, ""},
      {"byte_count_negative.txt", bad, 1, {"DATA.BIN"}, ""},
      {"symbol_count_huge.txt", error, 1, {"DATA.BIN"}, ""},
      {"checksum_out_of_range.txt", error, 1, {"DATA.BIN"}, ""},
      {"trailer_missing.txt", "The capture ends inside page 1.", 1, {"DATA.BIN"}, ""},
      {"page_marker_at_4079.txt", "Complete!", 0, {"CAPTUR.OUT"}, "The message\r\n"},
      // One byte further the marker lies past the first 4096 bytes, but it begins a line:
      // the search of the whole file proposes it, and the default answer reads it.
      {"page_marker_at_4080.txt", "Complete!", 0, {"CAPTUR.OUT"}, "The message\r\n"},
      // Nothing was written before the continuation line, so nothing is taken back.
      {"continuation_first.txt",
       "The capture ends after page 1; page 2 and any after it are missing.",
       1,
       {"CAPTUR.OUT"},
       ""},
      // No closing banner: the text comes back whole, and the report says the page ends
      // with the capture.
      {"joined_line_past_32767.txt",
       "The capture ends inside page 1.",
       1,
       {"CAPTUR.OUT"},
       [] {
         std::string joined;
         for (int i = 0; i < 600; ++i) joined += std::string(63, 'x') + "y";
         return joined + "end\r\n";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // The run works in "work" inside a directory of its own, so that a file made
    // outside the working directory shows up beside it.
    TempDir outer;
    fs::create_directory("work");
    fs::current_path("work");
    const std::string capture = fixture(c.fixture);
    ASSERT_FALSE(capture.empty());
    writeFile("capture.txt", capture);
    RunOptions options;
    options.args = {"capture.txt"};
    options.dir = fs::current_path().string();
    RunResult r = runTavrin(options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_TRUE(lastLine(r.output).ends_with(c.last)) << r.output;
    std::vector<std::string> files = c.made;
    files.push_back("capture.txt");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(filesIn("."), files);
    EXPECT_EQ(filesIn(outer.path()), std::vector<std::string>{"work"});
    EXPECT_FALSE(fs::exists("/etc/EVIL.BIN"));
    if (c.madeBytes && fileExists(c.made[0])) {
      EXPECT_EQ(readFile(c.made[0]), *c.madeBytes);
    }
    if (c.madeSize && fileExists(c.made[0])) {
      EXPECT_EQ(fs::file_size(c.made[0]), *c.madeSize);
    }
    EXPECT_EQ(readFile("capture.txt"), capture);
  }
}

// The escape sequence in a name never reaches the terminal: it does not clear the
// screen, and the banner stays.
TEST(HostileCapture, ControlCharactersOfANameNeverReachTheTerminal) {
  TempDir dir;
  writeFile("capture.txt", fixture("name_control_chars.txt"));
  PtyOptions options;
  options.args = {"capture.txt"};
  options.dir = dir.path();
  PtySession s(tavrinBinary(), options);
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_NE(s.screenText().find("EV_[2J_IL.BIN successfully extracted."), std::string::npos)
      << s.screenText();
  EXPECT_EQ(s.rowText(8), "Tavrin! 6.1 can:");
}

// Hundreds of megabytes of mail after a page break, and the script's trailer or the next
// page never comes: the reader goes through it all and ends cleanly.
TEST(HostileCapture, ACaptureOfHundredsOfMegabytesWhoseEndNeverComes) {
  constexpr std::size_t kMegabytes = 300;
  std::string mail;
  for (int i = 0; mail.size() < (1u << 20); ++i) {
    mail += "More mail that goes on and on, line " + std::to_string(i) + ", never a marker\r\n";
  }
  struct Case {
    std::string head;  // what comes before the mail
    std::string last;
    int status;
    std::string made, madeBytes;
  };
  const std::string script = fixture("trailer_missing.txt") + "'>> Continued on pg. 2\r\n";
  const std::string pages =
      "'>>> Start of page 1.\r\n\r\nThe message\r\n\r\n'>>> Continued on page 2 \r\n";
  // Each capture ends after a page whose next page never comes: the mail after it is
  // no page and is read only by the cutting, and the result says that the rest is missing.
  const std::string cutOff = "The capture ends after page 1; page 2 and any after it are missing.";
  for (const Case& c : {Case{script, "Error reading script.|" + cutOff, 1, "DATA.BIN", ""},
                        Case{pages, "Complete!|" + cutOff, 1, "HUGE.OUT", "The message\r\n"}}) {
    SCOPED_TRACE(c.made);
    TempDir dir;
    {
      std::ofstream out("huge.txt", std::ios::binary);
      out << c.head;
      for (std::size_t i = 0; i < kMegabytes; ++i) out << mail;
    }
    const auto size = fs::file_size("huge.txt");
    RunOptions options;
    options.args = {"huge.txt"};
    options.dir = dir.path();
    options.input = "\n";
    options.timeout = std::chrono::seconds(240);
    RunResult r = runTavrin(options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(lastLines(r.output, 2), c.last) << r.output.substr(r.output.size() - 500);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{c.made, "huge.txt"}));
    EXPECT_EQ(readFile(c.made), c.madeBytes);
    EXPECT_EQ(fs::file_size("huge.txt"), size);
  }
}

}  // namespace
}  // namespace tavrin::testing
