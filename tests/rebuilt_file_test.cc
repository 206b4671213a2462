// The rebuilt file of an extraction as the built program leaves it: no temporary file
// after a run that was killed, and a directory that cannot be written named in the error
// report as the other modes name it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/live_process.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tavrin::testing {
namespace {

std::string lastLine(const std::string& transcript) {
  std::vector<std::string> lines = transcriptLines(transcript);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines.empty() ? std::string() : lines.back();
}

// DATA.BIN's script, DATA1.BAS, made by the program in dir; DATA.BIN is left there.
void encodeDataBin(const std::string& dir) {
  std::string bytes("\x01\x02", 2);
  for (int i = 0; i < 2000; ++i) bytes += static_cast<char>(i * 7);
  writeFile(dir + "/DATA.BIN", bytes);
  ASSERT_EQ(runTavrin(runInDir(dir, {"-y", "-s", "DATA.BIN"})).exitStatus, 0);
  ASSERT_TRUE(fileExists(dir + "/DATA1.BAS"));
}

// Killed while the replace question waits, the run has made nothing: the temporary file
// comes only once decoding begins.
TEST(RebuiltFile, AKilledExtractionLeavesNoTemporaryFile) {
  TempDir dir;
  encodeDataBin(dir.path());
  const std::string before = readFile(dir.path() + "/DATA.BIN");
  LiveOptions options;
  options.args = {"DATA1.BAS"};
  options.dir = dir.path();
  LiveProcess p(tavrinBinary(), options);
  // The only wait of this run is the replace question (the transcript shows it only once
  // its line is done); nothing has been made while it waits.
  ASSERT_TRUE(p.waitSleeping());
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"DATA.BIN", "DATA1.BAS"}));
  p.signal(SIGKILL);
  EXPECT_EQ(p.finish(), 128 + SIGKILL);
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"DATA.BIN", "DATA1.BAS"}));
  EXPECT_EQ(readFile(dir.path() + "/DATA.BIN"), before);
}

// A directory the user may not write: the rebuilt file cannot be made, and the report says
// so with the name, as the other modes do, in place of "Error reading script.".
TEST(RebuiltFile, AReadOnlyDirectoryIsNamedInTheReport) {
  TempDir dir;
  encodeDataBin(dir.path());
  std::filesystem::remove(dir.path() + "/DATA.BIN");
  ::chmod(dir.path().c_str(), 0555);
  const std::string path = dir.path();
  const int result = runUnprivileged([&path] {
    RunResult r = runTavrin(runInDir(path, {"DATA1.BAS"}));
    if (r.exitStatus != 1) return 1;
    if (lastLine(r.output) != "Permission denied while opening DATA.BIN") return 2;
    return 0;
  });
  ::chmod(dir.path().c_str(), 0755);
  if (result == -1) GTEST_SKIP() << "cannot run as a user bound by file permissions";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"DATA1.BAS"}));
}

}  // namespace
}  // namespace tavrin::testing
