#include "frontend/program_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "console/signal_record.h"
#include "format/script_format.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

struct Choice {
  Choice(std::vector<std::string> args, std::string_view typed)
      : keys(typed), console(25, nullptr, &keys) {
    initSharedTables(console);
    ModeChoice choice = chooseMode(console, *fs, args, settings);
    mode = choice.mode;
    status = choice.status;
  }
  ScriptedKeys keys;
  Console console;
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  RunSettings settings;
  std::optional<Mode> mode;
  int status = -1;
};

TEST(ProgramFlow, FoundScriptsAndMessagesAskNothingMore) {
  TempDir dir;
  writeFile("pages.txt", "From: someone\r\n\r\n'>>> Start of page 1.\r\ntext\r\n");
  writeFile("capture.txt", "junk\r\n" + scriptMarker() + "1\r\n");
  struct Case {
    std::string name;
    Mode mode;
    int64_t markerPosition;
  };
  for (const Case& c :
       // pages.txt is mail: its marker's place is that in the text of its parts.
       {Case{"pages.txt", Mode::FilterMessage, 1}, Case{"Capture.Txt", Mode::ExtractScript, 7}}) {
    Choice choice({c.name}, "n\r");
    EXPECT_EQ(choice.mode, c.mode) << c.name;
    EXPECT_EQ(choice.settings.markerPosition, c.markerPosition) << c.name;
    EXPECT_EQ(choice.keys.pending(), 2u) << c.name;
    // Below the banner only the empty line after the selection.
    EXPECT_TRUE(choice.console.screen().rowIsBlank(14));
    EXPECT_EQ(choice.console.cursorRow(), 15);
    EXPECT_FALSE(choice.console.screen().cursorVisible);
  }
}

TEST(ProgramFlow, BinaryAndTextInputsGoOnToTheSettings) {
  TempDir dir;
  writeFile("tools.zip", std::string("PK\x03\x04", 4) + std::string(60, 'z'));
  Choice choice({"tools.zip"}, "\rab\r50\r\r");
  EXPECT_EQ(choice.mode, Mode::EncodeBinary);
  EXPECT_EQ(choice.settings.inputName, "TOOLS.ZIP");
  EXPECT_EQ(choice.settings.baseName, "TOOLS.ZIP");
  EXPECT_EQ(choice.settings.defaultPrefix, "TOOLS");
  EXPECT_EQ(choice.settings.prefix, "AB");
  EXPECT_EQ(choice.settings.pageLength, 50);
  EXPECT_EQ(choice.settings.inputLength, 64);
  EXPECT_EQ(choice.console.screen().rowText(15),
            "I recommend using the binary script (Y) on this file.");
}

TEST(ProgramFlow, EmptyNameEndsWithoutAMode) {
  TempDir dir;
  Choice choice({}, "\r");
  EXPECT_EQ(choice.mode, std::nullopt);
  EXPECT_EQ(choice.status, 0);
  EXPECT_EQ(choice.console.screen().rowText(14), "Input filename (text/binary)?");
  EXPECT_TRUE(choice.console.screen().rowIsBlank(15));
}

// A run in which nothing was done ends with status 1, as one that failed does; only the
// user's own empty answer ends a run without a file with 0.
TEST(ProgramFlow, RunEndsWithStatus0OrWithTheReportAndStatus1) {
  TempDir dir;
  writeFile("data.bin", std::string("\x01\x02") + std::string(24001, 'd'));
  std::filesystem::create_directory("folder");
  struct Case {
    std::string arg;
    std::string typed;
    int status;
    std::string lastLine;
  };
  for (const Case& c :
       {Case{"data.bin", "\r", 1, "Sorry -- Tavrin! doesn't support huge scripts yet."},
        // A directory on the command line stands for its files: none here.
        Case{"folder", "", 1, "Several inputs hold no capture"},
        Case{"missing.bin", "", 1, "Input filename"},
        Case{"missing.bin", "\r", 0, "Input filename"}}) {
    ScriptedKeys keys(c.typed);
    Console console(40, nullptr, &keys);
    auto fs = makePosixFileSystem();
    const std::size_t open = testing::openDescriptorCount();
    EXPECT_EQ(runProgram(console, *fs, {c.arg}, false), c.status) << c.arg << c.typed;
    EXPECT_EQ(console.screen().rowText(console.cursorRow() - 1).rfind(c.lastLine, 0), 0u)
        << console.screen().rowText(console.cursorRow() - 1);
    EXPECT_EQ(testing::openDescriptorCount(), open);  // every file closed
  }
  // Nothing was written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(ProgramFlow, BinaryScriptRunEndsWithTheSummaryLine) {
  TempDir dir;
  writeFile("DATA.BIN", std::string("\0\0\0\xFF", 4));
  ScriptedKeys keys;  // every answer is Enter: the recommended Y and the defaults
  Console console(25, nullptr, &keys);
  auto fs = makePosixFileSystem();
  const std::size_t open = testing::openDescriptorCount();
  EXPECT_EQ(runProgram(console, *fs, {"data.bin"}, false), 0);
  const std::string page = testing::readFile("DATA1.BAS");
  EXPECT_NE(page.find("\r\nG\"*$d\"\r\nN=4:K=255:IF LEN(C$)<>6 THEN"), std::string::npos);
  EXPECT_FALSE(testing::fileExists("DATA2.BAS"));
  int last = console.screen().rows;
  while (last > 1 && console.screen().rowIsBlank(last)) --last;
  EXPECT_EQ(console.screen().rowText(last), " 12 lines in 1 file(s) written.");
  EXPECT_EQ(console.screen().rowText(last - 2), "Now writing: DATA1.BAS");
  EXPECT_EQ(testing::openDescriptorCount(), open);  // every file closed
}

// Every mode looks at the signals as it goes, and an ending signal passes through every
// mode's own failure handling (the extractor's included) up to the caller.
TEST(ProgramFlow, AnEndingSignalStopsEachModeInItsLoop) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  writeFile("notes.txt", text);
  writeFile("data.bin", std::string("\x01\x02") + std::string(3000, 'd'));
  {
    // A script and a split message to read back, made by full runs.
    ScriptedKeys keys;
    Console console(25, nullptr, &keys);
    auto fs = makePosixFileSystem();
    ASSERT_EQ(runProgram(console, *fs, {"data.bin"}, false), 0);
    ASSERT_EQ(runProgram(console, *fs, {"notes.txt"}, false), 0);
  }
  std::filesystem::create_directory("out");
  std::filesystem::current_path("out");
  for (const char* input : {"../data.bin", "../notes.txt", "../DATA1.BAS", "../NOTES1.TV"}) {
    ScriptedKeys keys;
    Console console(25, nullptr, &keys);
    int looks = 0;
    console.setSignalCheck([&] {
      if (++looks == 3) throw EndingSignal{SIGINT};
    });
    auto fs = makePosixFileSystem();
    try {
      runProgram(console, *fs, {input}, false);
      ADD_FAILURE() << input << ": the run went to its end";
    } catch (const EndingSignal& ending) {
      EXPECT_EQ(ending.number, SIGINT) << input;
    }
    EXPECT_EQ(looks, 3) << input;
  }
  std::filesystem::current_path("..");
}

}  // namespace
}  // namespace tavrin
