// A disk that fills up while a mode writes: the whole program run on the virtual screen
// with a file layer whose writes fail after a given number of bytes. Each mode must end
// with its failure line and status 1, leave whole what it had finished, leave the file
// it was writing holding exactly the bytes that fitted, and never touch its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_source.h"
#include "frontend/program_flow.h"
#include "support/temp_dir.h"
#include "textio/text_files.h"

namespace tavrin {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct RunOutcome {
  int status = -1;
  std::vector<std::string> rows;             // the screen, blank rows left out
  std::map<std::string, std::string> files;  // every file of the directory, by name
};

// One whole run in the current directory, writes failing after bytesLeft bytes (no limit
// when negative). The screen is tall enough that nothing scrolls away.
RunOutcome runProgramWith(const std::vector<std::string>& args, std::string_view typed,
                          int64_t bytesLeft) {
  ScriptedKeys keys(typed);
  Console console(300, nullptr, &keys);
  WriteFaults faults{bytesLeft};
  RunOutcome run;
  {
    TextFiles files(&faults);
    run.status = runProgram(console, files, args, false);
  }
  for (int row = 1; row <= console.screen().rows; ++row) {
    if (!console.screen().rowIsBlank(row)) run.rows.push_back(console.screen().rowText(row));
  }
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    run.files[name] = readFile(name);
  }
  return run;
}

std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::string textLines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += "Line " + std::to_string(i) + " of a long message that goes on and on";
    if (i % 7 == 0) out += " and is long enough to be broken into two pieces by the wrapper";
    out += "\r\n";
  }
  return out;
}

struct Case {
  std::string what;
  std::map<std::string, std::string> inputs;  // written before the run
  std::vector<std::string> args;
  std::string typed;
  std::vector<std::string> written;  // the files the mode writes, in the order it writes them
  std::string failureLine;           // the last row of the screen after a failure
};

// The run without faults, the bytes that every fault-free run writes, in order.
std::string writtenBytes(const RunOutcome& run, const std::vector<std::string>& names) {
  std::string all;
  for (const auto& name : names) {
    auto it = run.files.find(name);
    if (it != run.files.end()) all += it->second;
  }
  return all;
}

TEST(WriteFaults, EveryModeStopsAtAFullDiskKeepingWhatFitted) {
  // The encoder and the wrapper write several pages; the extractor and the filter read
  // the captured pages of a clean run of the first two.
  const std::string binary = std::string("\x01\x02", 2) + randomBytes(20000, 8);
  const std::string text = textLines(300);
  std::map<std::string, std::string> script, message;
  {
    TempDir dir;
    writeFile("data.bin", binary);
    RunOutcome clean = runProgramWith({"data.bin"}, "\r\r150\r\r", -1);
    ASSERT_EQ(clean.status, 0);
    std::string joined = "Subject: the pages\r\n\r\n";
    for (int page = 1; clean.files.count("DATA" + std::to_string(page) + ".BAS"); ++page) {
      joined += clean.files["DATA" + std::to_string(page) + ".BAS"] + "-- \r\nMail\r\n";
    }
    script["mail.txt"] = joined;
    writeFile("notes.txt", text);
    clean = runProgramWith({"notes.txt"}, "\r\r\r40\r\r", -1);
    ASSERT_EQ(clean.status, 0);
    joined.clear();
    for (int page = 1; clean.files.count("NOTES" + std::to_string(page) + ".TV"); ++page) {
      joined += clean.files["NOTES" + std::to_string(page) + ".TV"] + "Mail between\r\n";
    }
    message["pages.txt"] = joined;
  }
  std::vector<std::string> scriptPages, messagePages;
  for (int page = 1; page <= 60; ++page) {
    scriptPages.push_back("DATA" + std::to_string(page) + ".BAS");
    messagePages.push_back("NOTES" + std::to_string(page) + ".TV");
  }

  const std::vector<Case> cases = {
      {"page files of a binary script",
       {{"data.bin", binary}},
       {"data.bin"},
       "\r\r150\r\r",
       scriptPages,
       "Disk full while writing DATA#.BAS"},
      {"page files of a split message",
       {{"notes.txt", text}},
       {"notes.txt"},
       "\r\r\r40\r\r",
       messagePages,
       "Disk full while writing NOTES#.TV"},
      {"the extracted file", script, {"mail.txt"}, "", {"DATA.BIN"}, "Error reading script."},
      {"the filtered output",
       message,
       {"pages.txt"},
       "\r",
       {"PAGES.OUT"},
       "Disk full while writing PAGES.OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.inputs) writeFile(name, bytes);
    const RunOutcome clean = runProgramWith(c.args, c.typed, -1);
    ASSERT_EQ(clean.status, 0);
    const std::string all = writtenBytes(clean, c.written);
    ASSERT_GT(all.size(), 8192u) << "the case must write more than one buffer";

    for (int64_t limit :
         {int64_t{0}, int64_t{1}, int64_t{511}, int64_t{8193}, static_cast<int64_t>(all.size() / 2),
          static_cast<int64_t>(all.size()) - 1}) {
      SCOPED_TRACE("writes fail after " + std::to_string(limit) + " bytes");
      for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::filesystem::remove_all(entry.path());
      }
      for (const auto& [name, bytes] : c.inputs) writeFile(name, bytes);
      const RunOutcome run = runProgramWith(c.args, c.typed, limit);
      EXPECT_EQ(run.status, 1);
      ASSERT_FALSE(run.rows.empty());

      // The files it wrote, in order: all but the last are whole, the last holds the
      // first bytes of its clean version, and together they are exactly what fitted.
      std::vector<std::string> present;
      for (const auto& name : c.written) {
        if (run.files.count(name)) present.push_back(name);
      }
      ASSERT_FALSE(present.empty());
      for (std::size_t i = 0; i < present.size(); ++i) {
        EXPECT_EQ(present[i], c.written[i]) << "files are written one after the other";
        if (i + 1 < present.size()) {
          EXPECT_EQ(run.files.at(present[i]), clean.files.at(present[i])) << present[i];
        }
      }
      const std::string kept = writtenBytes(run, c.written);
      // The filter takes back the line end before a continuation line by moving back,
      // so what it left may end in those two bytes instead of what replaced them.
      const std::size_t compared =
          c.what == "the filtered output" ? std::max<std::size_t>(kept.size(), 2) - 2 : kept.size();
      EXPECT_EQ(kept.substr(0, compared), all.substr(0, compared));
      if (c.what != "the filtered output") {
        EXPECT_EQ(kept.size(), static_cast<std::size_t>(limit));
      } else {
        EXPECT_LE(kept.size(), static_cast<std::size_t>(limit));
      }

      std::string failure = c.failureLine;
      if (std::size_t hash = failure.find('#'); hash != std::string::npos) {
        failure.replace(hash, 1, std::to_string(present.size()));
      }
      // The extractor writes its line at the cursor, which may stand inside the bar.
      EXPECT_NE(run.rows.back().find(failure), std::string::npos)
          << ::testing::PrintToString(run.rows);
      // Nothing besides the input and the files of the mode, and the input unchanged.
      for (const auto& [name, bytes] : run.files) {
        if (c.inputs.count(name)) {
          EXPECT_EQ(bytes, c.inputs.at(name)) << name;
        } else {
          EXPECT_NE(std::find(c.written.begin(), c.written.end(), name), c.written.end()) << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavrin
