// Files that fail while a mode works: the whole program run on the virtual screen over an
// in-memory file system wrapped by a fault injector (a disk that fills up after a given
// number of bytes, an open that fails, a close that fails). Each mode must end with its
// failure line and status 1, leave whole what it had finished, leave the file it was
// writing holding exactly the bytes that fitted, never change a file that was there
// before, and never touch its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_source.h"
#include "frontend/program_flow.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace tavrin {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;

using Files = std::map<std::string, std::string>;

struct RunOutcome {
  int status = -1;
  std::vector<std::string> rows;  // the screen, blank rows left out
  Files files;                    // every entry afterwards, by name
  int stillOpen = 0;              // files left open
};

// How the files fail in one run.
struct Faults {
  int64_t bytesLeft = -1;
  std::string failOpen, failClose;
};

// One whole run on a fresh in-memory file system that holds `before`. The screen is tall
// enough that nothing scrolls away.
RunOutcome runProgramWith(const Files& before, const std::vector<std::string>& args,
                          std::string_view typed, const Faults& faults = {}) {
  MemoryFileSystem disk;
  for (const auto& [name, bytes] : before) disk.writeFile(name, bytes);
  FaultyFileSystem faulty(disk);
  faulty.bytesLeft = faults.bytesLeft;
  faulty.failOpen = faults.failOpen;
  faulty.failClose = faults.failClose;
  ScriptedKeys keys(typed);
  Console console(300, nullptr, &keys);
  RunOutcome run;
  { run.status = runProgram(console, faulty, args, false); }
  for (int row = 1; row <= console.screen().rows; ++row) {
    if (!console.screen().rowIsBlank(row)) run.rows.push_back(console.screen().rowText(row));
  }
  run.files = disk.contents();
  run.stillOpen = disk.openFiles();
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
  Files inputs;  // there before the run
  std::vector<std::string> args;
  std::string typed;
  std::vector<std::string> written;  // the files the mode writes, in the order it writes them
  std::string failureLine;           // the last row of the screen after a full disk
};

std::string writtenBytes(const Files& files, const std::vector<std::string>& names) {
  std::string all;
  for (const auto& name : names) {
    auto it = files.find(name);
    if (it != files.end()) all += it->second;
  }
  return all;
}

// The four modes: the encoder and the wrapper write several pages; the extractor and the
// filter read the captured pages of a clean run of the first two.
std::vector<Case> modeCases() {
  const std::string binary = std::string("\x01\x02", 2) + randomBytes(20000, 8);
  const std::string text = textLines(300);
  RunOutcome clean = runProgramWith({{"data.bin", binary}}, {"data.bin"}, "\r\r150\r\r");
  EXPECT_EQ(clean.status, 0);
  std::string script = "Subject: the pages\r\n\r\n";
  for (int page = 1; clean.files.count("DATA" + std::to_string(page) + ".BAS"); ++page) {
    script += clean.files["DATA" + std::to_string(page) + ".BAS"] + "-- \r\nMail\r\n";
  }
  clean = runProgramWith({{"notes.txt", text}}, {"notes.txt"}, "\r\r\r40\r\r");
  EXPECT_EQ(clean.status, 0);
  std::string message;
  for (int page = 1; clean.files.count("NOTES" + std::to_string(page) + ".TV"); ++page) {
    message += clean.files["NOTES" + std::to_string(page) + ".TV"] + "Mail between\r\n";
  }
  std::vector<std::string> scriptPages, messagePages;
  for (int page = 1; page <= 60; ++page) {
    scriptPages.push_back("DATA" + std::to_string(page) + ".BAS");
    messagePages.push_back("NOTES" + std::to_string(page) + ".TV");
  }
  return {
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
      {"the extracted file",
       {{"mail.txt", script}},
       {"mail.txt"},
       "",
       {"DATA.BIN"},
       "Disk full while writing DATA.BIN"},
      {"the filtered output",
       {{"pages.txt", message}},
       {"pages.txt"},
       "\r",
       {"PAGES.OUT"},
       "Disk full while writing PAGES.OUT"},
  };
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = modeCases();
  return all;
}

// Nothing besides the inputs and the files of the mode, and the inputs unchanged.
void expectOnlyInputsAndOutputs(const RunOutcome& run, const Case& c) {
  for (const auto& [name, bytes] : run.files) {
    if (c.inputs.count(name)) {
      EXPECT_EQ(bytes, c.inputs.at(name)) << name;
    } else {
      EXPECT_NE(std::find(c.written.begin(), c.written.end(), name), c.written.end()) << name;
    }
  }
  EXPECT_EQ(run.stillOpen, 0);
}

TEST(FileFaults, EveryModeStopsAtAFullDiskKeepingWhatFitted) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const RunOutcome clean = runProgramWith(c.inputs, c.args, c.typed);
    ASSERT_EQ(clean.status, 0);
    const std::string all = writtenBytes(clean.files, c.written);
    ASSERT_GT(all.size(), 8192u) << "the case must write more than one buffer";

    for (int64_t limit :
         {int64_t{0}, int64_t{1}, int64_t{511}, int64_t{8193}, static_cast<int64_t>(all.size() / 2),
          static_cast<int64_t>(all.size()) - 1}) {
      SCOPED_TRACE("writes fail after " + std::to_string(limit) + " bytes");
      const RunOutcome run = runProgramWith(c.inputs, c.args, c.typed, {limit, "", ""});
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
      const std::string kept = writtenBytes(run.files, c.written);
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
      expectOnlyInputsAndOutputs(run, c);
    }
  }
}

// An open or a close of the second file (or the only one) fails: what came before stays
// whole, the run ends with the report, and a rebuilt file whose close failed never counts
// as extracted.
TEST(FileFaults, AFailingOpenOrCloseEndsTheModeWithTheReport) {
  for (const Case& c : cases()) {
    const std::size_t failing = c.written.size() > 1 ? 1 : 0;
    // The rebuilt file is written under a temporary name first.
    const std::string target = c.what == "the extracted file" ? ".tmp" : c.written[failing];
    const RunOutcome clean = runProgramWith(c.inputs, c.args, c.typed);
    for (bool atOpen : {true, false}) {
      SCOPED_TRACE(c.what + (atOpen ? ": open fails" : ": close fails"));
      Faults faults;
      (atOpen ? faults.failOpen : faults.failClose) = target;
      const RunOutcome run = runProgramWith(c.inputs, c.args, c.typed, faults);
      EXPECT_EQ(run.status, 1);
      ASSERT_FALSE(run.rows.empty());
      // The extraction names what failed as the other modes do: the rebuilt file, whose
      // temporary file failed.
      const std::string report =
          (atOpen ? "Permission denied while opening " : "Disk full while writing ") +
          c.written[failing];
      EXPECT_NE(run.rows.back().find(report), std::string::npos)
          << ::testing::PrintToString(run.rows);
      if (failing == 1) {
        EXPECT_EQ(run.files.at(c.written[0]), clean.files.at(c.written[0]));
      }
      EXPECT_EQ(run.files.count(c.written[failing]), atOpen ? 0u : 1u);
      expectOnlyInputsAndOutputs(run, c);
    }
  }
}

// A file that already has the name of the rebuilt file: a full disk at any point, a
// failing open or close, and the answer N each leave it as it was; only a good run
// answered Y replaces it.
TEST(FileFaults, AFileThatWasThereBeforeChangesOnlyByAGoodExtraction) {
  const Case& c = cases()[2];
  ASSERT_EQ(c.what, "the extracted file");
  const RunOutcome clean = runProgramWith(c.inputs, c.args, c.typed);
  const std::string rebuilt = clean.files.at("DATA.BIN");
  for (const char* older : {"older bytes", ""}) {
    Files before = c.inputs;
    before["data.bin"] = older;
    struct Run {
      std::string what, typed;
      Faults faults;
      int status;
    };
    for (const Run& r : {
             Run{"answered Y", "y\r", {}, 0},
             Run{"answered N", "n\r", {}, 1},
             Run{"full disk at once", "y\r", {0, "", ""}, 1},
             Run{"full disk half-way",
                 "y\r",
                 {static_cast<int64_t>(rebuilt.size() / 2), "", ""},
                 1},
             Run{"failing open", "y\r", {-1, ".tmp", ""}, 1},
             Run{"failing close", "y\r", {-1, "", ".tmp"}, 1},
         }) {
      SCOPED_TRACE(r.what + ", older file of " + std::to_string(std::string(older).size()) +
                   " bytes");
      const RunOutcome run = runProgramWith(before, c.args, r.typed, r.faults);
      EXPECT_EQ(run.status, r.status);
      Files expected = before;
      if (r.status == 0) expected["data.bin"] = rebuilt;
      EXPECT_EQ(run.files, expected);
      EXPECT_EQ(run.stillOpen, 0);
    }
  }
}

// A file that takes the rebuilt file's name while the file is decoded, when nothing had
// the name before, is answered as if it had been there: the replace question, and under
// --yes "NAME exists; not replaced.", never a bare failure. No temporary file is left.
TEST(FileFaults, ANameTakenWhileTheFileIsWrittenIsAnsweredAsIfItHadBeenThere) {
  const Case& c = cases()[2];
  ASSERT_EQ(c.what, "the extracted file");
  const std::string rebuilt = runProgramWith(c.inputs, c.args, c.typed).files.at("DATA.BIN");
  struct Run {
    std::vector<std::string> args;
    std::string typed;
    int status;
    std::string lastRow;
    bool replaced;
  };
  for (const Run& r : {Run{c.args, "y\r", 0, "DATA.BIN successfully extracted.", true},
                       Run{c.args, "n\r", 1, "DATA.BIN exists; not replaced.", false},
                       Run{{"--yes", c.args[0]}, "", 1, "DATA.BIN exists; not replaced.", false}}) {
    SCOPED_TRACE(r.typed + (r.args.size() > 1 ? " --yes" : ""));
    MemoryFileSystem disk;
    for (const auto& [name, bytes] : c.inputs) disk.writeFile(name, bytes);
    ScriptedKeys keys(r.typed);
    Console console(300, nullptr, &keys);
    console.setSignalCheck([&] {
      if (disk.exists("DATA.BIN")) return;
      for (int row = 1; row <= console.screen().rows; ++row) {
        if (console.screen().rowText(row).starts_with("Decoding"))
          disk.writeFile("DATA.BIN", "theirs");
      }
    });
    EXPECT_EQ(runProgram(console, disk, r.args, false), r.status);
    std::vector<std::string> rows;
    for (int row = 1; row <= console.screen().rows; ++row) {
      if (!console.screen().rowIsBlank(row)) rows.push_back(console.screen().rowText(row));
    }
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.back(), r.lastRow);
    EXPECT_TRUE(rows[rows.size() - 2].starts_with("DATA.BIN exists. Replace it (Y/N) [N]? "))
        << rows[rows.size() - 2];
    Files expected = c.inputs;
    expected["DATA.BIN"] = r.replaced ? rebuilt : "theirs";
    EXPECT_EQ(disk.contents(), expected);
    EXPECT_EQ(disk.openFiles(), 0);
  }
}

}  // namespace
}  // namespace tavrin
