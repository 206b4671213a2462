// The built program among the platform's streams: write errors on standard output, names
// with blanks at their ends, piped answers in UTF-8, standard output as the filtered text,
// quiet runs, the machine-readable result and standard input as the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// The program started by /bin/sh with its arguments after `$T` in script (quoted by the
// caller), so that the shell can redirect its streams.
RunResult runShell(const std::string& dir, const std::string& script, std::string input = {}) {
  RunOptions options = runInDir(dir, {"-c", "T=\"$TAVRIN_BIN\"; " + script}, std::move(input));
  options.env.push_back("TAVRIN_BIN=" + tavrinBinary());
  return runPiped("/bin/sh", options);
}

TEST(Streams, AFullStandardOutputIsAWriteError) {
  TempDir dir;
  writeFile("notes.txt", "one line\r\n");
  for (const std::string& run : {std::string("\"$T\" --help"), std::string("\"$T\" --version"),
                                 std::string("\"$T\" -y notes.txt")}) {
    RunResult r = runShell(dir.path(), run + " >/dev/full");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1) << run;
    EXPECT_EQ(r.errors, "tavrin: write error: No space left on device\n") << run;
  }
  // The run itself was done: the failure is the screen's, not the files'.
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"NOTES1.TV", "notes.txt"}));
}

TEST(Streams, NamesWithBlanksAtTheirEndsAreFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string piped;    // the answers
    std::string written;  // the first page written
    std::string text;     // the text it holds: which file was read
  };
  const std::string rest = "n\n\n\n\n\n";
  const std::vector<Case> cases = {
      {"a command-line word with a leading blank", {" lead.txt"}, rest, "LEAD1.TV", "lead"},
      {"a command-line word with a trailing blank", {"trail.txt "}, rest, "TRAIL1.TV", "trail"},
      {"a piped name whose trimmed spelling is no file",
       {},
       "trail.txt \n" + rest,
       "TRAIL1.TV",
       "trail"},
      // An answer is looked up trimmed first, a command-line word whole first.
      {"a piped name whose trimmed spelling is a file",
       {"-p", "trim"},
       " both.txt\n" + rest,
       "TRIM1.TV",
       "trim"},
      {"a command-line word that names both", {" both.txt"}, rest, "BOTH1.TV", "blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(" lead.txt", "lead\r\n");
    writeFile("trail.txt ", "trail\r\n");
    writeFile(" both.txt", "blank\r\n");
    writeFile("both.txt", "trim\r\n");
    RunResult r = runTavrin(runInDir(dir.path(), c.args, c.piped));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("File not found."), std::string::npos) << r.output;
    ASSERT_TRUE(fileExists(c.written)) << r.output;
    EXPECT_NE(readFile(c.written).find("\r\n" + c.text + "\r\n"), std::string::npos);
  }
}

TEST(Streams, PipedUtf8AnswersAreCutAtWholeCharacters) {
  TempDir dir;
  writeFile("notes.txt", "one line\r\n");
  const std::string euro = "\xE2\x82\xAC";
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += euro;
  RunResult r = runTavrin(runInDir(dir.path(), {"notes.txt"}, "n\n" + seven + "\n\n\n\n"));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string>{"notes.txt", seven.substr(0, 6 * euro.size()) + "1.TV"}));
}

}  // namespace
}  // namespace tavrin::testing
