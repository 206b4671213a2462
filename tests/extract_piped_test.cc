// The built program extracting a binary script named on the command line, with its
// transcript on a pipe: the screen lines, the exit status and the rebuilt file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// Each case builds a small mail with a BASIC script in it, runs the program on it in a fresh
// directory, and compares status, transcript and disk. The two parameters vary the OPEN tail and
// the expected checksum; everything else stays fixed. The payload *$d grows to aaaa$d, since *
// stands for four a's, and its six values 0, 0, 0, 0, 63, 3 give the four bytes 0, 0, 0, 255. The
// checksum stays 0 until 63 makes it 126, then (126+3)*2 = 258 folds to 1+2 = 3.
std::string script(const std::string& h2Tail, const std::string& checksum) {
  const std::vector<std::string> lines = {
      "CLS:?STRING$(50,178):DEFINT A-Z 'Created by Tavrin! 6.1",
      "FOR A=0 TO 6:P(A)=2^A:NEXT:OPEN \"B\"" + h2Tail,
      "T$=\"abcdefghijklmnopqrstuvwxyz\":T$=T$+UCASE$(T$)+\"0123456789#$",
      "G\"*$d\"",
      "N=4:K=255:IF LEN(C$)<>6 THEN ?\"Bad script!\":END",
      "FOR A=1 TO N:LOCATE 1:?STRING$(50/N*A,177):IF L=0 THEN GOSUB G:L=6",
      "W=T\\P(6-L):GOSUB G:W=W OR T*P(L):L=L-2:B$=CHR$(W AND K):PUT 1,,B$:NEXT",
      "?:IF C=" + checksum + " THEN ?\"Ok\":END ELSE ?\"Bad checksum!\":END",
      "G:I=I+1:T=INSTR(T$,MID$(C$,I,1))-1:C=(C+T)*2:C=C\\256+(C AND 255):RETURN",
      "SUB G(A$):SHARED C$:FOR Q=2 TO 9:DO:S=INSTR(A$,CHR$(Q+38))",
      "IF S THEN A$=LEFT$(A$,S-1)+STRING$(Q,97)+MID$(A$,S+1)",
      "LOOP WHILE S:NEXT:C$=C$+A$:END SUB",
  };
  std::string text = "From: alice@example.org\r\nSubject: DATA.BIN\r\n\r\n";
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(ExtractPiped, ExtractsAScriptNamedOnTheCommandLine) {
  struct Case {
    const char* name;
    std::string script;
    int status;
    const char* lastLine;
    bool rebuilt;  // DATA.BIN holds 0, 0, 0, 255 afterwards
  };
  // A wrong checksum still leaves the file, with status 1. The last case keeps the name DATA.BIN
  // and changes only the file number from 1 to 2, which must stop the run before a file is made.
  const std::vector<Case> cases = {
      {"intact", script(",1,\"DATA.BIN", "3"), 0, "DATA.BIN successfully extracted.", true},
      {"wrong checksum", script(",1,\"DATA.BIN", "4"), 1, "Bad checksum or incomplete script!",
       true},
      {"no file name", script(",2,\"DATA.BIN", "3"), 1, "Error reading script.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The relative name relies on dir being the current directory already, so TempDir has to be
    // constructed first.
    writeFile("mail1.txt", c.script);
    RunOptions options;
    options.args = {"mail1.txt"};
    options.dir = dir.path();
    RunResult run = runTavrin(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, c.status);
    std::vector<std::string> lines = transcriptLines(run.output);
    // Has to be fatal: lines.back() on an empty vector is undefined.
    ASSERT_GE(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines.back(), c.lastLine) << run.output;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Examining MAIL1.TXT..."), lines.end())
        << run.output;
    // This mode reports its failures itself: no error report, no wait for a key.
    EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
    if (c.rebuilt) {
      // The explicit length 4 keeps the leading NULs; without it the literal would end at the
      // first one and compare as empty.
      EXPECT_EQ(readFile("DATA.BIN"), std::string("\0\0\0\xFF", 4));
    } else {
      EXPECT_FALSE(fileExists("DATA.BIN"));
    }
  }
}

}  // namespace
}  // namespace tavrin::testing
