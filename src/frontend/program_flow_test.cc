#include "frontend/program_flow.h"

#include <gtest/gtest.h>

#include "encode/script_format.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

struct Choice {
  Choice(std::vector<std::string> args, std::string_view typed)
      : keys(typed), console(25, nullptr, &keys) {
    initSharedTables(console);
    mode = chooseMode(console, files, args, settings);
  }
  ScriptedKeys keys;
  Console console;
  TextFiles files;
  RunSettings settings;
  std::optional<Mode> mode;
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
       {Case{"pages.txt", Mode::FilterMessage, 18}, Case{"Capture.Txt", Mode::ExtractScript, 7}}) {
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
  EXPECT_TRUE(choice.files.isOpen(1));
}

TEST(ProgramFlow, EmptyNameEndsWithoutAMode) {
  TempDir dir;
  Choice choice({}, "\r");
  EXPECT_EQ(choice.mode, std::nullopt);
  EXPECT_EQ(choice.console.screen().rowText(14), "Input filename (text/binary)?");
  EXPECT_TRUE(choice.console.screen().rowIsBlank(15));
}

}  // namespace
}  // namespace tavrin
