#include "extract/script_extractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "console/signal_record.h"
#include "support/extract_test_support.h"

namespace tavrin::testing {
namespace {

const std::string kFullBar(50, '\xB1');

std::string bytesOf(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(ScriptExtractorTest, WorkedExampleRebuildsTheFourBytes) {
  // Once into a fresh directory, once over an older, longer file of the same name (the
  // replacement allowed), which must not keep its tail; the file that takes its place keeps
  // its permissions (a private file stays private, a program stays executable).
  namespace fs = std::filesystem;
  const fs::perms older = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
  for (bool staleFile : {false, true}) {
    SCOPED_TRACE(staleFile ? "over an older file" : "fresh");
    TempDir dir;
    if (staleFile) {
      writeFile("DATA.BIN", "0123456789");
      fs::permissions("DATA.BIN", older);
    }
    Extraction run = runExtract("DATA1.BAS", joinLines(data1Lines()), nullptr, "y\r");
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> rows = {"", "Examining DATA1.BAS...", "Loading DATA1.BAS..."};
    if (staleFile) rows.push_back("DATA.BIN exists. Replace it (Y/N) [N]? Y");
    for (const auto& row : {std::string("Decoding DATA1.BAS..."), kFullBar, std::string(),
                            std::string("DATA.BIN successfully extracted.")}) {
      rows.push_back(row);
    }
    EXPECT_EQ(run.rows, rows);
    EXPECT_EQ(readFile("DATA.BIN"), bytesOf({0, 0, 0, 255}));
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"DATA.BIN", "DATA1.BAS"}));
    if (staleFile) {
      EXPECT_EQ(fs::status("DATA.BIN").permissions(), older);
    }
  }
}

// What was there under the name of the rebuilt file (a file, a link, a dangling link, in
// any case) changes only when a good script is extracted and the replacement was allowed;
// a link is then replaced, never followed. Everything lives in "here"; "outside" holds
// what links point at.
TEST(ScriptExtractorTest, AFileThatWasThereIsReplacedOnlyWhenAllowed) {
  const std::string good = joinLines(data1Lines());
  const std::string cutShort = [] {
    std::vector<std::string> lines = data1Lines();
    lines.resize(4);
    return joinLines(lines);
  }();
  const std::string badChecksum = joinLines(onePage("DATA.BIN", {"G\"*$d\""}, "4", "6", "4"));
  const std::string rebuilt = bytesOf({0, 0, 0, 255});
  const std::string question = " exists. Replace it (Y/N) [N]? ";
  enum class Before { File, Link, DanglingLink };
  struct Case {
    const char* what;
    Before before;
    std::string script;
    std::string typed;
    CommandAnswers answers;
    std::string answer;  // the answer the question shows; "" when it must not be asked
    std::string verdict;
  };
  CommandAnswers replace, yes;
  replace.replace = true;
  yes.yes = true;
  const std::string extracted = "data.bin successfully extracted.";
  const std::string refused = "data.bin exists; not replaced.";
  const std::string incomplete = "Bad checksum or incomplete script!";
  const std::vector<Case> cases = {
      {"answered Y", Before::File, good, "y\r", {}, "Y", extracted},
      {"answered N", Before::File, good, "n\r", {}, "N", refused},
      {"answered with Enter", Before::File, good, "\r", {}, "N", refused},
      {"answered with another key", Before::File, good, "x\r", {}, "N", refused},
      {"no keys left", Before::File, good, "", {}, "N", refused},
      {"-f on the command line", Before::File, good, "", replace, "Y", extracted},
      {"--yes takes the default", Before::File, good, "y\r", yes, "N", refused},
      {"a capture cut short asks nothing",
       Before::File,
       cutShort,
       "y\r",
       {},
       "",
       "Error reading script."},
      {"a bad checksum", Before::File, badChecksum, "y\r", {}, "Y", incomplete},
      {"a link, answered Y", Before::Link, good, "y\r", {}, "Y", extracted},
      {"a link, answered N", Before::Link, good, "n\r", {}, "N", refused},
      {"a link and a bad checksum", Before::Link, badChecksum, "y\r", {}, "Y", incomplete},
      {"a dangling link, answered Y", Before::DanglingLink, good, "y\r", {}, "Y", extracted},
      {"a dangling link and a capture cut short",
       Before::DanglingLink,
       cutShort,
       "y\r",
       {},
       "",
       "Error reading script."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directories("outside");
    std::filesystem::create_directories("here");
    writeFile("outside/victim", "my work\r\n");
    std::filesystem::current_path("here");
    switch (c.before) {
      case Before::File:
        writeFile("data.bin", "my work\r\n");
        break;
      case Before::Link:
        std::filesystem::create_symlink("../outside/victim", "data.bin");
        break;
      case Before::DanglingLink:
        std::filesystem::create_symlink("../outside/nowhere", "data.bin");
        break;
    }
    Extraction run = runExtract("DATA1.BAS", c.script, nullptr, c.typed, c.answers);
    const bool replaced = c.verdict == extracted;
    EXPECT_EQ(run.status, replaced ? 0 : 1);
    ASSERT_GE(run.rows.size(), 4u);
    // The verdict, followed by what the page numbers told when the capture was cut short.
    EXPECT_NE(std::find(run.rows.begin(), run.rows.end(), c.verdict), run.rows.end())
        << ::testing::PrintToString(run.rows);
    EXPECT_EQ(run.rows[3], c.answer.empty() ? run.rows[3] : "data.bin" + question + c.answer);
    EXPECT_EQ(std::count_if(run.rows.begin(), run.rows.end(),
                            [](const std::string& row) { return row.find("Replace") != row.npos; }),
              c.answer.empty() ? 0 : 1)
        << ::testing::PrintToString(run.rows);
    // Nothing new here but the input, nothing changed or made outside.
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"DATA1.BAS", "data.bin"}));
    EXPECT_EQ(filesIn("../outside"), std::vector<std::string>{"victim"});
    EXPECT_EQ(readFile("../outside/victim"), "my work\r\n");
    if (replaced) {
      EXPECT_FALSE(std::filesystem::is_symlink("data.bin"));
      EXPECT_EQ(readFile("data.bin"), rebuilt);
    } else if (c.before == Before::File) {
      EXPECT_EQ(readFile("data.bin"), "my work\r\n");
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink("data.bin"));
    }
  }
}

// An ending signal in the middle of decoding (it travels as EndingSignal, no failure of
// the mode): a file that was there is left as it was and nothing else stays; where nothing
// was, the bytes decoded so far stay under the name.
TEST(ScriptExtractorTest, AnEndingSignalWhileDecodingLeavesAnOlderFileAsItWas) {
  // 20000 zero bytes: 48 data lines of runs of nine "a"s, 27216 symbols.
  const std::vector<std::string> data(48, "G\"" + std::string(63, '/'));
  const std::string script = joinLines(onePage("DATA.BIN", data, "20000", "27216", "0"));
  for (bool older : {true, false}) {
    SCOPED_TRACE(older ? "over an older file" : "fresh");
    TempDir dir;
    writeFile("DATA1.BAS", script);
    if (older) writeFile("DATA.BIN", "my work\r\n");
    RunSettings settings;
    settings.inputName = "DATA1.BAS";
    settings.markerPosition = 1;
    settings.answers.replace = true;
    ScriptedKeys keys;
    Console console(25, nullptr, &keys);
    // The signal is seen at the first look once decoding has begun.
    console.setSignalCheck([&console] {
      for (int row = 1; row <= console.screen().rows; ++row) {
        if (console.screen().rowText(row).starts_with("Decoding")) throw EndingSignal{SIGINT};
      }
    });
    bool ended = false;
    {
      auto fs = makePosixFileSystem();
      const std::size_t open = testing::openDescriptorCount();
      try {
        extractScript(console, *fs, settings);
      } catch (const EndingSignal& signal) {
        ended = signal.number == SIGINT;
      }
      EXPECT_EQ(testing::openDescriptorCount(), open);  // the rebuilt file is closed
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"DATA.BIN", "DATA1.BAS"}));
    if (older) {
      EXPECT_EQ(readFile("DATA.BIN"), "my work\r\n");
    } else {
      const std::string kept = readFile("DATA.BIN");
      EXPECT_GT(kept.size(), 0u);
      EXPECT_LT(kept.size(), 20000u);
      EXPECT_EQ(kept, std::string(kept.size(), '\0'));
    }
  }
}

// The exact name of a file that exists is the one replaced, and a name that begins with a
// dot is rebuilt with "_" in its place, beside a hidden file of that name or not.
TEST(ScriptExtractorTest, TheNameFoundIsReplacedAndNoHiddenFileIsMade) {
  struct Case {
    std::string nameInHeader;
    std::vector<std::string> before;
    std::string question;  // the name the question shows; "" when none is asked
    std::string rebuilt;   // the name that holds the rebuilt bytes
  };
  const std::vector<Case> cases = {
      {"notes.txt", {"notes.txt", "Notes.txt", "NOTES.TXT"}, "notes.txt", "notes.txt"},
      {"NOTES.TXT", {"notes.txt", "Notes.txt", "NOTES.TXT"}, "NOTES.TXT", "NOTES.TXT"},
      {"Notes.Txt", {"notes.txt", "Notes.txt"}, "Notes.txt", "Notes.txt"},
      {"NOTES.TXT", {"notes.txt", "Notes.txt"}, "Notes.txt", "Notes.txt"},
      {".bashrc", {".bashrc"}, "", "_bashrc"},
      {".bashrc", {}, "", "_bashrc"},
      {".BASHRC", {"_bashrc"}, "_bashrc", "_bashrc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameInHeader);
    TempDir dir;
    for (const auto& name : c.before) writeFile(name, "mine " + name);
    const std::string script = joinLines(onePage(c.nameInHeader, {"G\"*$d\""}, "4", "6", "3"));
    Extraction run = runExtract("DATA1.BAS", script, nullptr, "y\r");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.rows.back(), c.rebuilt + " successfully extracted.");
    const bool asked = std::find(run.rows.begin(), run.rows.end(),
                                 c.question + " exists. Replace it (Y/N) [N]? Y") != run.rows.end();
    EXPECT_EQ(asked, !c.question.empty()) << ::testing::PrintToString(run.rows);
    std::vector<std::string> expected = c.before;
    expected.push_back("DATA1.BAS");
    if (std::find(c.before.begin(), c.before.end(), c.rebuilt) == c.before.end()) {
      expected.push_back(c.rebuilt);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn("."), expected);
    for (const auto& name : c.before) {
      EXPECT_EQ(readFile(name), name == c.rebuilt ? bytesOf({0, 0, 0, 255}) : "mine " + name);
    }
    EXPECT_EQ(readFile(c.rebuilt), bytesOf({0, 0, 0, 255}));
  }
}

TEST(ScriptExtractorTest, WrongChecksumWritesEveryByteAndFails) {
  TempDir dir;
  Extraction run =
      runExtract("DATA1.BAS", joinLines(onePage("DATA.BIN", {"G\"*$d\""}, "4", "6", "4")));
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(run.rows.empty());
  EXPECT_EQ(run.rows.back(), "Bad checksum or incomplete script!");
  EXPECT_EQ(run.rows[run.rows.size() - 3], kFullBar);
  EXPECT_EQ(readFile("DATA.BIN"), bytesOf({0, 0, 0, 255}));
}

// Keeps the width of the bar on row 5 each time the screen changes, a new entry only
// when the width differs from the last one.
class BarRecorder : public ScreenSink {
 public:
  void changed(const ScreenModel& model) override {
    int width = 0;
    while (width < kScreenColumns && model.at(5, width + 1).ch == 177) ++width;
    if (model.at(5, 1).ch != ' ' && (widths.empty() || widths.back() != width)) {
      widths.push_back(width);
    }
  }
  void cleared(const ScreenModel&) override {}
  void beforeScroll(const ScreenModel&) override {}
  void flush(const ScreenModel&) override {}
  void finish(const ScreenModel&) override {}
  std::vector<int> widths;
};

TEST(ScriptExtractorTest, BarForAHundredBytesRoundsHalvesToEven) {
  TempDir dir;
  // 100 zero bytes: 134 zero symbols, written as fourteen runs of nine and one of eight.
  const std::string data = "G\"" + std::string(14, '/') + ".\"";
  BarRecorder bar;
  Extraction run =
      runExtract("ZERO1.BAS", joinLines(onePage("ZERO.BIN", {data}, "100", "134", "0")), &bar);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile("ZERO.BIN"), std::string(100, '\0'));
  // Redrawn at A = 1, 4, 7, ...: 0.5 -> 0, 2, 3.5 -> 4, 5, 6.5 -> 6, 8, 9.5 -> 10, 11,
  // 12.5 -> 12, ... 48.5 -> 48, 50.
  ASSERT_GE(bar.widths.size(), 11u);
  EXPECT_EQ(std::vector<int>(bar.widths.begin(), bar.widths.begin() + 9),
            (std::vector<int>{0, 2, 4, 5, 6, 8, 10, 11, 12}));
  EXPECT_EQ(std::vector<int>(bar.widths.end() - 2, bar.widths.end()), (std::vector<int>{48, 50}));
  EXPECT_EQ(bar.widths.size(), 34u);
}

// The 60-byte script (60 bytes 255: 80 symbols "$", checksum 255) as posted in pages.
const std::string kD1 = "G\"" + std::string(63, '$');
const std::string kD2 = "G\"" + std::string(17, '$') + "\"";
const std::string kT1 = t1("60", "80");
const std::string kT4 = t4("255");

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Page length 5, no reserved lines: T1 ends page 1, T2 to T4 stand on page 2.
const std::vector<std::string> kThreePage1 = {kH1, h2("DATA.BIN"),          kH3, kD1, kD2,
                                              kT1, "'>> Continued on pg. 2"};
const std::vector<std::string> kThreePage2 = {"'>> Start: pg. 2",      kT2, kT3, kT4, kT5,
                                              "'>> Continued on pg. 3"};
const std::vector<std::string> kThreePage3 = {"'>> Start: pg. 3", kT6, kT7, kT8};

// Page length 4, five reserved lines: the data lines on pages 1 and 2, a break between
// T2 and T3.
const std::vector<std::string> kFourPage1 = {kH1, h2("DATA.BIN"), kH3, kD1,
                                             "'>> Continued on pg. 2"};
const std::vector<std::string> kFourPage2 = {"'>> Start: pg. 2", kD2, kT1, kT2,
                                             "'>> Continued on pg. 3"};
const std::vector<std::string> kFourPage3 = {"'>> Start: pg. 3", kT3, kT4, kT5,
                                             "'>> Continued on pg. 4"};
const std::vector<std::string> kFourPage4 = {"'>> Start: pg. 4", kT6, kT7, kT8};

const std::vector<std::string> kMailHead = {"From: alice@example.org", "Subject: DATA.BIN, part 1",
                                            ""};
const std::vector<std::string> kMailBetween = {"-- ",
                                               "Alice",
                                               "",
                                               "From: alice@example.org",
                                               "Subject: Good news, next part",
                                               "G\"$$$$ lines of mail that look like data",
                                               "N=1 Bad line that looks like a trailer",
                                               ""};

TEST(ScriptExtractorTest, CapturedMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int status;
    const char* lastRow;
    std::string output;
  };
  const std::string allOnes(60, '\xFF');
  const std::vector<Case> cases = {
      {"three pages joined directly", concat({kThreePage1, kThreePage2, kThreePage3}), 0,
       "DATA.BIN successfully extracted.", allOnes},
      {"three pages with mail around them",
       concat({kMailHead,
               kThreePage1,
               kMailBetween,
               kThreePage2,
               kMailBetween,
               kThreePage3,
               {"-- ", "Alice"}}),
       0, "DATA.BIN successfully extracted.", allOnes},
      {"data lines on two pages, mail between all four",
       concat({kMailHead, kFourPage1, kMailBetween, kFourPage2, kMailBetween, kFourPage3,
               kMailBetween, kFourPage4}),
       0, "DATA.BIN successfully extracted.", allOnes},
      // Mail between the pages is left out before the lines are read, so an apostrophe
      // line in it no longer puts the page-break lines out of step.
      {"apostrophe line between pages while the checksum line is sought",
       concat({kThreePage1,
               {"From: alice", "'quoted by the mail program", "Thanks, see below"},
               kThreePage2,
               {"-- ", "Alice"},
               kThreePage3}),
       0, "DATA.BIN successfully extracted.", allOnes},
      {"apostrophe line between pages while data lines are collected",
       concat({kFourPage1, {"'quoted", "Greetings"}, kFourPage2, kFourPage3, kFourPage4}), 0,
       "DATA.BIN successfully extracted.", allOnes},
      // Inside a page too, only the page-break lines switch skipping: other apostrophe
      // lines are junk, neither data nor trailer lines.
      {"apostrophe lines among the data lines and the trailer lines",
       concat(
           {kFourPage1,
            {"'Twas a fine day."},
            {kFourPage2[0], "'Twas a fine day.", kFourPage2[1], "'=Bad", kFourPage2[2],
             kFourPage2[3], kFourPage2[4]},
            {kFourPage3[0], kFourPage3[1], "'quoted", kFourPage3[2], kFourPage3[3], kFourPage3[4]},
            kFourPage4}),
       0, "DATA.BIN successfully extracted.", allOnes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Extraction run = runExtract("MAIL.TXT", joinLines(c.lines));
    EXPECT_EQ(run.status, c.status);
    ASSERT_FALSE(run.rows.empty());
    EXPECT_EQ(run.rows.back(), c.lastRow);
    EXPECT_EQ(readFile("DATA.BIN"), c.output);
  }
}

TEST(ScriptExtractorTest, FailuresShowErrorReadingScript) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // What is left as DATA.BIN; nullopt when the file must not have been created.
    std::optional<std::string> output;
    std::function<void()> setup = [] {};
    // What stands before the message on its row: a failure while decoding leaves the
    // cursor just after the bar drawn so far.
    std::string rowStart = "";
    // The line after it: what the page numbers told.
    std::string report = "";
  };
  auto data1With = [](std::size_t index, std::string line) {
    std::vector<std::string> lines = data1Lines();
    lines[index] = std::move(line);
    return lines;
  };
  auto data1Without = [](std::size_t from) {
    std::vector<std::string> lines = data1Lines();
    lines.resize(from);
    return lines;
  };
  std::vector<std::string> tooManySymbols(521, "G\"" + std::string(63, '$'));
  const std::vector<Case> cases = {
      {"no ,1, in the header", data1With(1, "FOR A=0 TO 6:OPEN \"B\",2,\"DATA.BIN"), std::nullopt},
      {"no trailer before the end", data1Without(4), "", [] {}, "",
       "The capture ends inside page 1."},
      {"no $)<> in the trailer", data1With(4, "N=4:K=255:IF LEN(C$)=6 THEN ?\"Bad script!\":END"),
       ""},
      {"symbol count differs", data1With(4, t1("4", "7")), ""},
      // The division by the byte count comes after the empty bar is drawn.
      {"byte count 0", data1With(4, t1("0", "6")), "", [] {}, std::string(50, '\xB2')},
      {"byte count past 16 bits", data1With(4, t1("40000", "6")), ""},
      {"input ends while the checksum line is sought", data1Without(6), "", [] {}, "",
       "The capture ends inside page 1."},
      {"symbol string past the text limit",
       onePage("DATA.BIN", tooManySymbols, "24570", "32823", "0"), ""},
      // No symbols at all, yet 30000 bytes stated: symbols past the end read as 0 until
      // the 32768th fetch, in byte 24576, passes the 16-bit count.
      // The bar was last drawn at byte 24574: 24574 * (50 / 30000) is 40.96, so 41 wide.
      {"symbol fetch count past 16 bits", onePage("DATA.BIN", {}, "30000", "0", "0"),
       std::string(24575, '\0'), [] {}, std::string(41, '\xB1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup();
    Extraction run = runExtract("DATA1.BAS", joinLines(c.lines));
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> rows = run.rows;
    if (!c.report.empty()) {
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.back(), c.report);
      rows.pop_back();
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), c.rowStart + "Error reading script.");
    if (!c.output) {
      EXPECT_FALSE(std::filesystem::is_regular_file("DATA.BIN"));
    } else {
      EXPECT_EQ(readFile("DATA.BIN"), *c.output);
    }
  }
}

TEST(ScriptExtractorTest, OutputNameNeverLeavesTheCurrentDirectory) {
  struct Case {
    std::string nameInHeader;
    const char* madeHere;  // nullptr: the extraction fails before anything is written
  };
  const std::vector<Case> cases = {
      {"..\\..\\X.BIN", "X.BIN"},
      {"../../X.BIN", "X.BIN"},
      {"/tmp/X.BIN", "X.BIN"},
      {"C:X.BIN", "X.BIN"},
      {"A:\\DATA.BIN", "DATA.BIN"},
      {"DATA.BIN   ", "DATA.BIN"},
      {"A\x1b[2J\aB.BIN", "A_[2J_B.BIN"},
      {"   ", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"", nullptr},
      {"SUB\\", nullptr},
      {"DATA1.BAS", nullptr},
      {"data1.bas", nullptr},
      {"..\\B\\DATA1.BAS", nullptr},
  };
  const bool tmpHadIt = fileExists("/tmp/X.BIN");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameInHeader);
    TempDir dir;
    std::filesystem::create_directories("A/B");
    std::filesystem::current_path("A/B");
    const std::string script = joinLines(onePage(c.nameInHeader, {"G\"*$d\""}, "4", "6", "3"));
    Extraction run = runExtract("DATA1.BAS", script);

    std::vector<std::string> expected = {"A/B/DATA1.BAS"};
    if (c.madeHere) expected.push_back(std::string("A/B/") + c.madeHere);
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) {
        found.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
      }
    }
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(readFile("DATA1.BAS"), script);
    if (c.madeHere) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.rows.back(), std::string(c.madeHere) + " successfully extracted.");
      EXPECT_EQ(readFile(c.madeHere), bytesOf({0, 0, 0, 255}));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.rows.back(), "Error reading script.");
    }
  }
  EXPECT_EQ(fileExists("/tmp/X.BIN"), tmpHadIt);
}

}  // namespace
}  // namespace tavrin::testing
