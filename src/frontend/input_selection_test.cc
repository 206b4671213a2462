#include "frontend/input_selection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "common/tavrin_error.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "textio/byte_reader.h"

namespace tavrin {
namespace {

using testing::fileExists;
using testing::TempDir;
using testing::writeFile;

TEST(InputSelection, CommandTailIsOneTrimmedNameAsGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{"a.exe", "b"}, "a.exe b"},
           {{"  readme.txt "}, "readme.txt"},
           {{"", "x"}, "x"},
           {{"caf\xe9.txt"}, "caf\xe9.txt"},
           {{"name\rrest"}, "name"},
           {{"   "}, ""},
       }) {
    EXPECT_EQ(commandTail(c.args), c.tail) << c.tail;
  }
}

TEST(InputSelection, DerivedNamesDropDirectoriesAndCutThePrefix) {
  struct Case {
    std::string inputName, baseName, defaultPrefix;
  };
  for (const Case& c : std::vector<Case>{
           {"C:\\TOOLS\\ARCHIVE.ZIP", "ARCHIVE.ZIP", "ARCHIV"},
           {"A:README", "README", "README"},
           {"DATA.TAR.GZ", "DATA.TAR.GZ", "DATA"},
           {"AB.C", "AB.C", "AB"},
           // Leading dots are skipped; a prefix that would still be empty is TAVRIN.
           {".PROFILE", ".PROFILE", "PROFIL"},
           {".HIDDEN", ".HIDDEN", "HIDDEN"},
           {"..X.Y", "..X.Y", "X"},
           {"...", "...", "TAVRIN"},
           // A name that ends in a separator carries its whole last "/"-component, with
           // "\" and ":" as "_".
           {"BACKUP:", "BACKUP_", "BACKUP"},
           {"DIR\\", "DIR_", "DIR_"},
           {"DOCS/C:\\", "C__", "C__"},
           {"A:..", "A_..", "A_"},
           {"X\\.", "X_.", "X_"},
           {"/TMP/:", "_", "_"},
           // Directories of this platform's paths are dropped too, so that nothing the
           // run writes lands outside the current directory.
           {"DOCS/REPORT.TXT", "REPORT.TXT", "REPORT"},
           {"/TMP/X.BIN", "X.BIN", "X"},
           {"C:\\A.B\\LONGERNAME", "LONGERNAME", "LONGER"},
       }) {
    RunSettings settings;
    settings.inputName = c.inputName;
    deriveNames(settings);
    EXPECT_EQ(settings.baseName, c.baseName) << c.inputName;
    EXPECT_EQ(settings.defaultPrefix, c.defaultPrefix) << c.inputName;
  }
}

struct Selection {
  explicit Selection(std::string_view typed) : keys(typed), console(25, nullptr, &keys) {}
  int64_t run(std::string tail) { return select(std::move(tail)).length; }
  InputSelection select(std::string tail) { return selectInputFile(console, *fs, tail, settings); }
  ScriptedKeys keys;
  Console console;
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  RunSettings settings;
  // The first bytes of the input chosen, read by the names the selection settled on.
  std::string chosen(std::size_t n) {
    return ByteReader(*fs, {settings.inputName, settings.inputSpelling}).readUpTo(n);
  }
};

TEST(InputSelection, MissingCommandLineFileIsReportedOnceThenAskedFor) {
  TempDir dir;
  writeFile("hello.txt", "hello\r\n");
  Selection s(" Hello.txt \r");
  EXPECT_EQ(s.run("MISSING.BIN"), 7);
  EXPECT_EQ(s.settings.inputName, "HELLO.TXT");
  EXPECT_EQ(s.console.screen().rowText(1), "   File not found.");
  EXPECT_EQ(s.console.screen().at(1, 4).fg, 7);
  EXPECT_EQ(s.console.screen().rowText(2), "Input filename (text/binary)?  Hello.txt");
  EXPECT_TRUE(s.console.screen().rowIsBlank(3));
  EXPECT_EQ(s.chosen(5), "hello");
  EXPECT_FALSE(fileExists("MISSING.BIN"));
  EXPECT_FALSE(fileExists("missing.bin"));
}

// The spelling given is looked up first, the upper-case one next, then any other; the
// name shown stays upper case.
TEST(InputSelection, TheSpellingGivenComesFirst) {
  TempDir dir;
  for (const char* name : {"notes.txt", "Notes.txt", "NOTES.TXT", "only.TXT"}) {
    writeFile(name, std::string(name) + "\r\n");
  }
  struct Case {
    std::string tail, typed, read;
  };
  for (const Case& c : std::vector<Case>{
           {"notes.txt", "", "notes.txt"},
           {"Notes.txt", "", "Notes.txt"},
           {"NOTES.TXT", "", "NOTES.TXT"},
           {"notes.TXT", "", "NOTES.TXT"},
           {"", "notes.txt\r", "notes.txt"},
           {"", "Notes.txt\r", "Notes.txt"},
           {"ONLY.txt", "", "only.TXT"},
       }) {
    SCOPED_TRACE(c.tail + c.typed);
    Selection s(c.typed);
    ASSERT_GT(s.run(c.tail), 0);
    EXPECT_EQ(s.settings.inputName, upperCase(c.read));
    EXPECT_EQ(s.chosen(100), c.read + "\r\n");
  }
}

TEST(InputSelection, EmptyFileCountsAsMissingAndStays) {
  TempDir dir;
  writeFile("EMPTY.TXT", "");
  Selection s("empty.txt\r\r");
  EXPECT_EQ(s.run(""), 0);
  EXPECT_EQ(s.console.screen().rowText(2), "   File not found.");
  EXPECT_EQ(s.console.screen().rowText(3), "Input filename (text/binary)?");
  ASSERT_TRUE(fileExists("EMPTY.TXT"));
  EXPECT_EQ(std::filesystem::file_size("EMPTY.TXT"), 0u);
}

// An empty answer is the user's choice to stop; answers that run out (or --yes, which
// answers every prompt with its default) end the run because nothing more can come.
TEST(InputSelection, AnswersThatRunOutAreToldFromAnEmptyAnswer) {
  TempDir dir;
  struct Case {
    std::string tail;
    std::string typed;
    bool yes;
    bool answersEnded;
  };
  for (const Case& c : std::vector<Case>{
           {"", "\r", false, false},
           {"MISSING.BIN", "\r", false, false},
           {"", "", false, true},
           {"", "missing.bin\r", false, true},
           {"MISSING.BIN", "", false, true},
           {"", "missing.bin\r", true, true},
       }) {
    Selection s(c.typed);
    s.settings.answers.yes = c.yes;
    const InputSelection got = s.select(c.tail);
    EXPECT_EQ(got.length, 0) << c.typed;
    EXPECT_EQ(got.answersEnded, c.answersEnded) << c.tail << "|" << c.typed << "|" << c.yes;
    // --yes reads no key at all.
    if (c.yes) {
      EXPECT_EQ(s.keys.pending(), c.typed.size());
    }
  }
}

// A long path is taken whole, as typed or piped; the field shows its last characters and
// the row never wraps.
TEST(InputSelection, LongNamesAreTakenWholeAndShownByTheirEnd) {
  TempDir dir;
  const std::string name(200, 'n');
  writeFile(name, "text\r\n");
  Selection s(name + "\r");
  EXPECT_EQ(s.run(""), 6);
  EXPECT_EQ(s.settings.inputName, std::string(200, 'N'));
  EXPECT_EQ(s.console.screen().rowText(1), "Input filename (text/binary)? " + std::string(49, 'n'));
  EXPECT_TRUE(s.console.screen().rowIsBlank(2));
}

TEST(InputSelection, BlankAnswerEndsWithoutProbing) {
  TempDir dir;
  Selection s("   \r");
  EXPECT_EQ(s.run(""), 0);
  EXPECT_EQ(s.settings.inputName, "");
  EXPECT_TRUE(s.console.screen().rowIsBlank(2));
}

// Names that exist but cannot be read, or lie in no directory, end the run with the
// failure's own message, never with "File not found".
TEST(InputSelection, UnreadableNamesAreFailuresNotMissingFiles) {
  TempDir dir;
  std::filesystem::create_directory("folder");
  for (const std::string name : {"FOLDER", "NODIR/FILE.BIN"}) {
    Selection s("\r");
    try {
      s.run(name);
      ADD_FAILURE() << name << " was accepted";
    } catch (const TavrinError& error) {
      EXPECT_NE(error.message(), kFileNotFound) << name;
      if (name == "NODIR/FILE.BIN") {
        EXPECT_EQ(error.message(), kPathNotFound);
      }
    }
    EXPECT_TRUE(s.console.screen().rowIsBlank(1)) << name;
  }
  EXPECT_FALSE(fileExists("nodir"));
}

// Reading is all the probe needs: a read-only file is found, an unreadable one is the
// failure "Permission denied".
TEST(InputSelection, ReadOnlyFilesAreFoundUnreadableOnesRefused) {
  TempDir dir;
  chmod(".", 0755);
  writeFile("readonly.bin",
            "\x01\x02"
            "data");
  chmod("readonly.bin", 0444);
  writeFile("locked.bin", "secret");
  chmod("locked.bin", 0);
  const int result = testing::runUnprivileged([] {
    auto fs = makePosixFileSystem();
    if (probeInputFile(*fs, "READONLY.BIN") != 6) return 1;
    try {
      probeInputFile(*fs, "LOCKED.BIN");
      return 2;
    } catch (const TavrinError& error) {
      return error.message() == kPermissionDenied ? 0 : 3;
    }
  });
  if (result == -1) GTEST_SKIP() << "cannot run as a user bound by file permissions";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::filesystem::file_size("locked.bin"), 6u);
}

}  // namespace
}  // namespace tavrin
