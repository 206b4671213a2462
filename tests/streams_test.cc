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

}  // namespace
}  // namespace tavrin::testing
