// The built program encoding a binary file with piped answers, and extracting it back from
// the pages joined with mail between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

TEST(BinaryScript, PipedDefaultsWritePagesThatExtractBack) {
  TempDir dir;
  // A control byte first makes the file binary; 255 bytes make no zero symbols, so the
  // 13334 symbols fill 212 data lines: 78 on page 1, 84 on page 2, the rest on page 3.
  const std::string original = "\x01" + std::string(9999, '\xFF');
  writeFile("ARCHIVE.ZIP", original);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"archive.zip"};
  options.input = "\r\r\r\r";  // Y, prefix ARCHIV, page length 85, 5 reserved lines
  RunResult encoded = runTavrin(options);
  ASSERT_FALSE(encoded.timedOut);
  ASSERT_EQ(encoded.exitStatus, 0) << encoded.output;
  EXPECT_NE(encoded.output.find(" 223 lines in 3 file(s) written."), std::string::npos)
      << encoded.output;
  std::string joined = "From: sender\r\nSubject: pages\r\n\r\n";
  for (int page = 1; page <= 3; ++page) {
    const std::string name = "ARCHIV" + std::to_string(page) + ".BAS";
    ASSERT_TRUE(fileExists(name)) << name;
    // A mail line that begins with an apostrophe is junk like the rest.
    joined += readFile(name) + "\r\n-- \r\n'Twas a fine day.\r\nsignature " + std::to_string(page) +
              "\r\n\r\n";
  }
  EXPECT_FALSE(fileExists("ARCHIV4.BAS"));

  std::filesystem::remove("ARCHIVE.ZIP");
  writeFile("CAPTURE.TXT", joined);
  options.args = {"capture.txt"};
  options.input = "";
  RunResult extracted = runTavrin(options);
  EXPECT_EQ(extracted.exitStatus, 0) << extracted.output;
  EXPECT_NE(extracted.output.find("ARCHIVE.ZIP successfully extracted."), std::string::npos)
      << extracted.output;
  EXPECT_EQ(readFile("ARCHIVE.ZIP"), original);
}

// A name whose last part after "\\", ":" or "/" is empty gives a script that carries the
// name with those written as "_"; a name of leading dots gives a prefix without them, and
// the script carries the name with its first dot written as "_", the name the extractor
// rebuilds (it never makes a hidden file), so running the script and extracting it give
// the same name. Each script extracts back to the same bytes under the name it carries.
TEST(BinaryScript, NamesEndingInASeparatorOrStartingWithADotComeBack) {
  struct Case {
    std::string name;
    std::string page;     // the first page file
    std::string carried;  // the name in the second header line
  };
  for (const Case& c : std::vector<Case>{{"backup:", "BACKUP1.BAS", "BACKUP_"},
                                         {".hidden", "HIDDEN1.BAS", "_HIDDEN"},
                                         {"...", "TAVRIN1.BAS", "_.."}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string original = std::string("\x01\x02") + c.name + std::string(500, '\x80');
    writeFile(c.name, original);
    RunOptions options;
    options.dir = dir.path();
    options.args = {c.name};
    options.input = "\r\r\r\r";
    RunResult encoded = runTavrin(options);
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.output;
    ASSERT_TRUE(fileExists(c.page)) << encoded.output;
    const std::string page = readFile(c.page);
    EXPECT_NE(page.find("OPEN \"B\",1,\"" + c.carried + "\r\n"), std::string::npos) << page;

    std::filesystem::create_directory("out");
    writeFile("out/CAPTURE.TXT", page);
    options.dir = dir.path() + "/out";
    options.args = {"capture.txt"};
    options.input = "";
    RunResult extracted = runTavrin(options);
    EXPECT_EQ(extracted.exitStatus, 0) << extracted.output;
    const std::string suffix = " successfully extracted.";
    std::string rebuilt;
    for (const std::string& line : transcriptLines(extracted.output)) {
      if (line.ends_with(suffix)) rebuilt = line.substr(0, line.size() - suffix.size());
    }
    EXPECT_EQ(rebuilt, c.carried) << extracted.output;
    EXPECT_EQ(readFile("out/" + c.carried), original);
  }
}

}  // namespace
}  // namespace tavrin::testing
