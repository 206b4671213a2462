#include "encode/script_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/tavrin_error.h"
#include "format/page_line.h"
#include "format/script_format.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::crlf;
using testing::fileExists;
using testing::readFile;

// The trailer lines that carry no number.
const char* const kT2 = "FOR A=1 TO N:LOCATE 1:?STRING$(50/N*A,177):IF L=0 THEN GOSUB G:L=6";
const char* const kT3 = "W=T\\P(6-L):GOSUB G:W=W OR T*P(L):L=L-2:B$=CHR$(W AND K):PUT 1,,B$:NEXT";
const char* const kT5 = "G:I=I+1:T=INSTR(T$,MID$(C$,I,1))-1:C=(C+T)*2:C=C\\256+(C AND 255):RETURN";
const char* const kT6 = "SUB G(A$):SHARED C$:FOR Q=2 TO 9:DO:S=INSTR(A$,CHR$(Q+38))";
const char* const kT7 = "IF S THEN A$=LEFT$(A$,S-1)+STRING$(Q,97)+MID$(A$,S+1)";
const char* const kT8 = "LOOP WHILE S:NEXT:C$=C$+A$:END SUB";
const char* const kH2 = "FOR A=0 TO 6:P(A)=2^A:NEXT:OPEN \"B\",1,\"DATA.BIN";
const char* const kH3 = "T$=\"abcdefghijklmnopqrstuvwxyz\":T$=T$+UCASE$(T$)+\"0123456789#$";

// One encoding run in a fresh directory, on a 25-row virtual console.
struct EncodeRun {
  testing::TempDir dir;
  ScriptedKeys keys;
  Console console{25, nullptr, &keys};
  std::unique_ptr<FileSystem> disk = makePosixFileSystem();
  testing::FaultyFileSystem faults{*disk};
  RunSettings settings;

  EncodeRun(const std::string& bytes, int pageLength = 85, int reservedLines = 5,
            std::string prefix = "DATA") {
    testing::writeFile("DATA.BIN", bytes);
    settings.inputName = "DATA.BIN";
    settings.baseName = "DATA.BIN";
    settings.prefix = std::move(prefix);
    settings.pageLength = pageLength;
    settings.reservedLines = reservedLines;
    settings.inputLength = static_cast<int64_t>(bytes.size());
  }

  // Program flow's order: the three steps, then the summary.
  void encodeAll() {
    ScriptWriter writer(console, faults, settings);
    beginScript(writer);
    encodeInput(writer);
    writeTrailer(writer);
    showSummary(writer);
  }

  std::string row(int r) const { return console.screen().rowText(r); }
};

std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a page does not end with CR LF";
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::set<std::string> directoryNames() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ScriptWriter, FourBytesMakeOnePageOfTwelveLines) {
  EncodeRun run(std::string("\0\0\0\xFF", 4));
  run.console.setColor(13);
  run.encodeAll();
  EXPECT_EQ(readFile("DATA1.BAS"),
            crlf({headerLine1(), kH2, kH3, "G\"*$d\"",
                  "N=4:K=255:IF LEN(C$)<>6 THEN ?\"Bad script!\":END", kT2, kT3,
                  "?:IF C=3 THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END", kT5, kT6, kT7, kT8}));
  EXPECT_FALSE(fileExists("DATA2.BAS"));
  EXPECT_EQ(run.row(1), "");
  EXPECT_EQ(run.row(2), "Now writing: DATA1.BAS");
  EXPECT_EQ(run.row(3), "");
  EXPECT_EQ(run.row(4), " 12 lines in 1 file(s) written.");
  EXPECT_EQ(run.console.screen().at(2, 1).fg, 7);
  EXPECT_EQ(run.console.screen().at(4, 2).fg, 7);
}

TEST(ScriptWriter, SixtyBytesOnShortPagesMakeThreePages) {
  EncodeRun run(std::string(60, '\xFF'), 5, 0);
  run.encodeAll();
  EXPECT_EQ(readFile("DATA1.BAS"), crlf({headerLine1(), kH2, kH3, "G\"" + std::string(63, '$'),
                                         "G\"" + std::string(17, '$') + "\"",
                                         "N=60:K=255:IF LEN(C$)<>80 THEN ?\"Bad script!\":END",
                                         "'>> Continued on pg. 2"}));
  EXPECT_EQ(readFile("DATA2.BAS"), crlf({"'>> Start: pg. 2", kT2, kT3,
                                         "?:IF C=255 THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END",
                                         kT5, "'>> Continued on pg. 3"}));
  EXPECT_EQ(readFile("DATA3.BAS"), crlf({"'>> Start: pg. 3", kT6, kT7, kT8}));
  EXPECT_FALSE(fileExists("DATA4.BAS"));
  const std::vector<std::string> screen = {run.row(1), run.row(2), run.row(3),
                                           run.row(4), run.row(5), run.row(6)};
  EXPECT_EQ(screen, (std::vector<std::string>{"", "Now writing: DATA1.BAS",
                                              "Now writing: DATA2.BAS", "Now writing: DATA3.BAS",
                                              "", " 13 lines in 3 file(s) written."}));
}

// Body lines per page file: everything but the header, start and continued lines.
std::vector<int> bodyLinesPerPage(const std::string& prefix, int& dataLines) {
  std::vector<int> bodies;
  dataLines = 0;
  int pages = 0;
  while (fileExists(prefix + std::to_string(pages + 1) + ".BAS")) ++pages;
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::vector<std::string> lines = splitLines(readFile(prefix + std::to_string(page) + ".BAS"));
    int frame = page == 1 ? 3 : 1;
    if (page > 1) {
      EXPECT_EQ(lines.front(), "'>> Start: pg. " + std::to_string(page));
    }
    if (page < pages) {
      EXPECT_EQ(lines.back(), "'>> Continued on pg. " + std::to_string(page + 1));
      ++frame;
    } else {
      EXPECT_EQ(lines.back(), kT8);
    }
    for (const std::string& line : lines) dataLines += line.rfind("G\"", 0) == 0 ? 1 : 0;
    bodies.push_back(static_cast<int>(lines.size()) - frame);
  }
  return bodies;
}

TEST(ScriptWriter, PagesHoldTheirCapacityOfBodyLines) {
  struct Case {
    const char* name;
    int bytes, pageLength, reservedLines;
    std::vector<int> bodies;
    int dataLines;
    const char* summary;
  };
  const std::vector<int> ten = {3, 4, 4, 4, 4, 4, 4, 4, 4, 3};
  const Case cases[] = {
      {"defaults, one page", 4, 85, 5, {9}, 1, " 12 lines in 1 file(s) written."},
      {"page 1 turns full after three lines",
       60,
       5,
       0,
       {3, 4, 3},
       2,
       " 13 lines in 3 file(s) written."},
      // Reserved lines of pageLength - 3 or more still leave page 1 one body line, and
      // the last page may be a start line and the last trailer line alone.
      {"reserved pageLength - 3", 60, 5, 2, {1, 4, 4, 1}, 2, " 13 lines in 4 file(s) written."},
      {"reserved past the page", 60, 5, 10, {1, 4, 4, 1}, 2, " 13 lines in 4 file(s) written."},
      // The body fills the last page exactly: no continued line and no empty page.
      {"last page exactly full", 60, 5, 1, {2, 4, 4}, 2, " 13 lines in 3 file(s) written."},
      {"two-digit page numbers", 1400, 5, 0, ten, 30, " 41 lines in 10 file(s) written."},
      {"largest input",
       24000,
       85,
       5,
       {78, 84, 84, 84, 84, 84, 18},
       508,
       " 519 lines in 7 file(s) written."},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EncodeRun run(std::string(static_cast<std::size_t>(tc.bytes), '\xFF'), tc.pageLength,
                  tc.reservedLines);
    run.encodeAll();
    int dataLines = 0;
    EXPECT_EQ(bodyLinesPerPage("DATA", dataLines), tc.bodies);
    EXPECT_EQ(dataLines, tc.dataLines);
    // An empty line, a status line per page, an empty line, the summary.
    EXPECT_EQ(run.row(3 + static_cast<int>(tc.bodies.size())), tc.summary);
  }
}

// Every line the writer writes is the line of its kind that readers tell by the page
// grammar: in particular every data line passes the strict data-line test by which the
// rest of a script without its page 1 is found, whatever bytes it carries (runs of zero
// symbols cut at a line end, a last line of 1 to 63 characters, with its quote or without).
TEST(ScriptWriter, EveryLineWrittenIsToldAsItsKind) {
  using enum PageLineKind;
  uint32_t seed = 99;
  for (std::size_t size : {1u, 4u, 46u, 47u, 48u, 200u, 3000u}) {
    SCOPED_TRACE(size);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Mostly zero bytes, so that zero runs fall everywhere.
      bytes += (seed >> 28) < 10 ? '\0' : static_cast<char>(seed >> 20);
    }
    EncodeRun run(bytes, 9, 1);
    run.encodeAll();
    std::vector<PageLineKind> kinds;
    for (int page = 1; fileExists("DATA" + std::to_string(page) + ".BAS"); ++page) {
      for (const std::string& line : splitLines(readFile("DATA" + std::to_string(page) + ".BAS"))) {
        const PageLine told = classifyPageLine(line);
        if (told.kind == ScriptStart) {
          EXPECT_EQ(told.page, page);
        }
        if (told.kind == ScriptContinued) {
          EXPECT_EQ(told.page, page + 1);
        }
        // The page-break lines aside, the script is one sequence of kinds.
        if (told.kind != ScriptStart && told.kind != ScriptContinued) kinds.push_back(told.kind);
      }
    }
    ASSERT_GE(kinds.size(), 12u);
    const std::vector<PageLineKind> head = {ScriptMarker, ScriptName, ScriptAlphabet};
    const std::vector<PageLineKind> tail = {ScriptCounts,   ScriptDecoder, ScriptDecoder,
                                            ScriptChecksum, ScriptDecoder, ScriptDecoder,
                                            ScriptDecoder,  ScriptEnd};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), kinds.begin()));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), kinds.end() - 8));
    for (std::size_t i = 3; i + 8 < kinds.size(); ++i) {
      EXPECT_EQ(kinds[i], ScriptData) << "line " << i;
    }
  }
}

TEST(ScriptWriter, PageNamesAreUpperCaseWithTheirNumber) {
  EncodeRun run(std::string(1400, '\xFF'), 5, 0, "data");
  run.encodeAll();
  EXPECT_EQ(directoryNames(),
            (std::set<std::string>{"DATA.BIN", "DATA1.BAS", "DATA2.BAS", "DATA3.BAS", "DATA4.BAS",
                                   "DATA5.BAS", "DATA6.BAS", "DATA7.BAS", "DATA8.BAS", "DATA9.BAS",
                                   "DATA10.BAS"}));
  EXPECT_EQ(run.row(11), "Now writing: DATA10.BAS");
}

// The status line after the last byte: spinner every 16 bytes, percentage every 64.
TEST(ScriptWriter, ProgressMarksFollowTheInput) {
  struct Case {
    int bytes;
    int page;  // the page being written when the last byte is encoded
    std::string marks;
  };
  const Case cases[] = {
      {15, 1, ""},
      {16, 1, "\xB3"},
      {63, 1, "-"},
      {64, 1, "\\ 100%"},  // 100 x 65 / 64 would read 101
      {200, 1, "\\  96%"},
      {250, 1, "-  77%"},   // the last percentage stays behind the turning
                            // spinner
      {4200, 2, "/  99%"},  // steps run on evenly across the 4096-byte blocks
      {24000, 7, "\\ 100%"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.bytes);
    EncodeRun run(std::string(static_cast<std::size_t>(tc.bytes), '\xFF'));
    ScriptWriter writer(run.console, run.faults, run.settings);
    beginScript(writer);
    encodeInput(writer);
    const std::string status = "Now writing: DATA" + std::to_string(tc.page) + ".BAS";
    ASSERT_EQ(writer.statusRow, 1 + tc.page);
    EXPECT_EQ(run.row(writer.statusRow), tc.marks.empty() ? status : status + " " + tc.marks);
    // Earlier status lines have lost their marks.
    for (int page = 1; page < tc.page; ++page) {
      EXPECT_EQ(run.row(1 + page), "Now writing: DATA" + std::to_string(page) + ".BAS");
    }
    writeTrailer(writer);
    showSummary(writer);
    EXPECT_EQ(run.row(writer.statusRow), status);  // the summary erases the marks
  }
}

TEST(ScriptWriter, ReplacesSameNamedPagesAndLeavesHigherOnes) {
  EncodeRun run(std::string(4, '\xFF'));
  testing::writeFile("data1.bas", std::string(5000, 'x'));
  testing::writeFile("DATA2.BAS", "older page 2\r\n");
  testing::writeFile("DATA3.BAS", "older page 3\r\n");
  run.encodeAll();
  EXPECT_EQ(directoryNames(),
            (std::set<std::string>{"DATA.BIN", "data1.bas", "DATA2.BAS", "DATA3.BAS"}));
  // Emptied first: the 12 new lines and no tail of the old content.
  const std::vector<std::string> lines = splitLines(readFile("data1.bas"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.back(), kT8);
  EXPECT_EQ(readFile("DATA2.BAS"), "older page 2\r\n");
  EXPECT_EQ(readFile("DATA3.BAS"), "older page 3\r\n");
}

TEST(ScriptWriter, AFailedPageWriteEndsTheRunAndKeepsEarlierPages) {
  EncodeRun run(std::string(60, '\xFF'), 5, 0);
  // Room for page 1 and the first bytes of page 2 only.
  const std::string page1 = crlf(
      {headerLine1(), kH2, kH3, "G\"" + std::string(63, '$'), "G\"" + std::string(17, '$') + "\"",
       "N=60:K=255:IF LEN(C$)<>80 THEN ?\"Bad script!\":END", "'>> Continued on pg. 2"});
  run.faults.bytesLeft = static_cast<int64_t>(page1.size()) + 10;
  try {
    run.encodeAll();
    ADD_FAILURE() << "the full disk went unnoticed";
  } catch (const TavrinError& error) {
    EXPECT_EQ(error.message(), kDiskFull);
  }
  EXPECT_EQ(readFile("DATA1.BAS"), page1);
  EXPECT_FALSE(fileExists("DATA3.BAS"));
}

}  // namespace
}  // namespace tavrin
