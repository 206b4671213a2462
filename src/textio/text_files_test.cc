#include "textio/text_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/failure.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tavrin {
namespace {

using testing::readFile;
using testing::reportOf;
using testing::TempDir;
using testing::writeFile;

std::vector<std::string> readAllLines(TextFiles& files, int channel) {
  std::vector<std::string> lines;
  while (!files.atEnd(channel)) lines.push_back(files.readLine(channel));
  return lines;
}

TEST(TextFilesReadLine, LineEndsNulsAndCtrlZ) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"ab\r\ncd\ref", {"ab", "cd", "ef"}},
      {"ab\ncd\r\n", {"ab\ncd"}},          // a LF stays in the line
      {"ab\n\rcd\r\n", {"ab\n\rcd"}},      // so does a CR right after it
      {"ab\n\r\rcd\r", {"ab\n\r", "cd"}},  // the next CR ends the line
      {"a\nb\nc\n", {"a\nb\nc\n"}},        // LF-only lines read as one
      {std::string("abc\x1A"
                   "def\r\n"),
       {"abc"}},
      {std::string("x\r\n\x1A\r\n"), {"x"}},
      {std::string("ab\r\x1A"), {"ab"}},  // a Ctrl-Z after a CR is not taken as a LF
      {"", {}},
      {std::string("a\0b\r\n\0\0\r\n", 9), {"ab", ""}},
      // A dropped NUL is not there at all: the CR still comes right after the kept LF.
      {std::string("ab\n\0\rcd\r\n", 9), {"ab\n\rcd"}},
      {"ab\r\r\ncd", {"ab", "", "cd"}},
      {"ab\rX", {"ab", "X"}},  // a CR without LF leaves the next byte for the next line
      {"ab\r", {"ab"}},
      {"\r\n\r\n", {"", ""}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeFile("IN.TXT", c.bytes);
    TextFiles files;
    files.openFile("IN.TXT", OpenMode::Input, 1);
    EXPECT_EQ(readAllLines(files, 1), c.lines) << ::testing::PrintToString(c.bytes);
    EXPECT_TRUE(files.atEnd(1));
    EXPECT_EQ(reportOf([&] { files.readLine(1); }), "Input past end of file while reading IN.TXT");
  }
}

// The same rules, one byte at a time, for inputs far longer than any read-ahead.
std::vector<std::string> modelLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == 26) {  // skip the Ctrl-Z, as a caller that sets the position past it
      ++i;
      continue;
    }
    std::string line;
    bool afterLf = false;
    while (i < bytes.size() && bytes[i] != 26) {
      char b = bytes[i++];
      if (b == '\r' && !afterLf) {
        if (i < bytes.size() && bytes[i] == '\n') ++i;
        break;
      }
      if (b == 0) continue;  // dropped as if it were not there
      afterLf = b == '\n';
      line += b;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(TextFilesReadLine, AgreesWithTheRulesAcrossReadAheadBlocks) {
  std::mt19937 random(20240611);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', 26};
  std::discrete_distribution<int> pick({60, 20, 8, 6, 4, 0.3});
  std::string bytes;
  for (int i = 0; i < 400000; ++i) bytes += alphabet[pick(random)];

  TempDir dir;
  writeFile("BIG.TXT", bytes);
  TextFiles files;
  files.openFile("BIG.TXT", OpenMode::Input, 1);
  std::vector<std::string> lines;
  const auto size = static_cast<int64_t>(bytes.size());
  for (;;) {
    // Ended at a Ctrl-Z: go on past it, as often as they follow each other.
    while (files.atEnd(1) && files.position(1) <= size) {
      files.setPosition(1, files.position(1) + 1);
    }
    if (files.atEnd(1)) break;
    lines.push_back(files.readLine(1));
  }
  auto model = modelLines(bytes);
  EXPECT_EQ(lines.size(), model.size());
  for (std::size_t i = 0; i < std::min(lines.size(), model.size()); ++i) {
    ASSERT_EQ(lines[i], model[i]) << "line " << i;
  }
}

TEST(TextFilesReadLine, CrLfSplitAcrossReadAheadBlocksIsOneLineEnd) {
  // The CR is the last byte of the first 64 KiB, its LF the first byte after.
  std::string bytes = std::string(30000, 'a') + "\r\n" + std::string(30000, 'b') + "\r\n" +
                      std::string(5531, 'c') + "\r\nz";
  ASSERT_EQ(bytes[65535], '\r');
  TempDir dir;
  writeFile("IN.TXT", bytes);
  TextFiles files;
  files.openFile("IN.TXT", OpenMode::Input, 1, 4096);
  auto lines = readAllLines(files, 1);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], std::string(5531, 'c'));
  EXPECT_EQ(lines[3], "z");
}

TEST(TextFilesReadLine, LinesEndAt32767Bytes) {
  TempDir dir;
  writeFile("OK.TXT", std::string(32767, 'x') + "\r\n");
  writeFile("LONG.TXT", std::string(32768, 'x') + "\r\n");
  TextFiles files;
  files.openFile("OK.TXT", OpenMode::Input, 1);
  EXPECT_EQ(files.readLine(1).size(), 32767u);
  files.openFile("LONG.TXT", OpenMode::Input, 2);
  EXPECT_EQ(reportOf([&] { files.readLine(2); }), "Illegal function call");
}

TEST(TextFilesPositions, CountFromOneWithBufferedBytes) {
  TempDir dir;
  writeFile("IN.TXT", std::string("ab\r\ncd\x1A"
                                  "ef"));
  TextFiles files;
  files.openFile("IN.TXT", OpenMode::Input, 1);
  EXPECT_EQ(files.position(1), 1);
  EXPECT_EQ(files.readLine(1), "ab");
  EXPECT_EQ(files.position(1), 5);
  EXPECT_EQ(files.readLine(1), "cd");
  EXPECT_TRUE(files.atEnd(1));
  EXPECT_EQ(files.position(1), 7);
  // Setting the position clears the end met at the Ctrl-Z.
  files.setPosition(1, 8);
  EXPECT_FALSE(files.atEnd(1));
  EXPECT_EQ(files.readLine(1), "ef");
  files.setPosition(1, 2);
  EXPECT_EQ(files.readLine(1), "b");
  files.setPosition(1, 100);  // past the end: the file is ended
  EXPECT_TRUE(files.atEnd(1));
  for (int64_t bad : {0, -1}) {
    EXPECT_EQ(reportOf([&] { files.setPosition(1, bad); }),
              "Bad record number while reading IN.TXT");
  }

  files.openFile("OUT.TXT", OpenMode::Output, 2);
  files.writeLine(2, "abc");
  EXPECT_EQ(files.position(2), 6);
  EXPECT_EQ(files.fileLength(2), 5);  // buffered bytes count
  EXPECT_EQ(reportOf([&] { files.setPosition(2, 0); }), "Bad record number while writing OUT.TXT");
}

TEST(TextFilesPositions, MovingBackOverwritesTheLastLineEnd) {
  TempDir dir;
  TextFiles files;
  files.openFile("A.TXT", OpenMode::Output, 2);
  files.writeLine(2, "first");
  files.setPosition(2, files.position(2) - 2);
  files.writeLine(2, " joined");
  files.closeFile(2);
  EXPECT_EQ(readFile("A.TXT"), "first joined\r\n");

  // Moving back and writing nothing more keeps the line end: writing never shortens.
  files.openFile("B.TXT", OpenMode::Output, 2);
  files.writeLine(2, "first");
  files.setPosition(2, files.position(2) - 2);
  files.closeFile(2);
  EXPECT_EQ(readFile("B.TXT"), "first\r\n");
}

TEST(TextFilesModes, OutputEmptiesAppendKeepsBinaryNeverShortens) {
  TempDir dir;
  TextFiles files;
  writeFile("OUT.TXT", "old content\r\n");
  files.openFile("OUT.TXT", OpenMode::Output, 2);
  EXPECT_EQ(files.fileLength(2), 0);
  files.writeLine(2, "new");
  files.closeFile(2);
  EXPECT_EQ(readFile("OUT.TXT"), "new\r\n");

  files.openFile("OUT.TXT", OpenMode::Append, 2);
  EXPECT_EQ(files.position(2), 6);
  files.write(2, "more");
  files.setPosition(2, 1);  // append mode writes where the position is
  files.write(2, "N");
  files.closeFile(2);
  EXPECT_EQ(readFile("OUT.TXT"), "New\r\nmore");

  writeFile("BIN.DAT", "0123456789");
  files.openFile("BIN.DAT", OpenMode::Binary, 2);
  EXPECT_EQ(files.position(2), 1);
  files.setPosition(2, 3);
  files.writeBytes(2, "ab");
  EXPECT_EQ(files.fileLength(2), 10);
  EXPECT_EQ(files.readBytes(2, 3), "456");
  files.closeFile(2);
  EXPECT_EQ(readFile("BIN.DAT"), "01ab456789");

  files.openFile("BIN.DAT", OpenMode::BinaryEmptied, 2);
  EXPECT_EQ(files.fileLength(2), 0);
  files.writeBytes(2, "xy");
  files.closeFile(2);
  EXPECT_EQ(readFile("BIN.DAT"), "xy");

  files.openFile("NEW.DAT", OpenMode::Binary, 2);  // created when missing
  EXPECT_EQ(files.fileLength(2), 0);
}

TEST(TextFilesModes, BinaryReadsPadWithZeroBytesAndEndTheFile) {
  TempDir dir;
  writeFile("BIN.DAT", "abcdef");
  TextFiles files;
  files.openFile("BIN.DAT", OpenMode::Binary, 1);
  EXPECT_EQ(files.readUpTo(1, 100), "abcdef");
  files.setPosition(1, 1);
  EXPECT_EQ(files.readBytes(1, 4), "abcd");
  EXPECT_FALSE(files.atEnd(1));
  EXPECT_EQ(files.readBytes(1, 5), std::string("ef\0\0\0", 5));
  EXPECT_TRUE(files.atEnd(1));
  files.setPosition(1, 5);
  EXPECT_EQ(files.readUpTo(1, 100), "ef");
  EXPECT_EQ(files.fileLength(1), 6);
}

TEST(TextFilesOpen, NamesAreMatchedWithoutRegardToCase) {
  TempDir dir;
  writeFile("archiv1.bas", "old");
  writeFile("readme.txt", "hello\r\n");
  TextFiles files;
  files.openFile("README.TXT", OpenMode::Input, 1);
  EXPECT_EQ(files.readLine(1), "hello");
  EXPECT_EQ(files.fileName(1), "README.TXT");
  files.openFile("ARCHIV1.BAS", OpenMode::Output, 2);
  files.writeLine(2, "new");
  files.closeAll();
  EXPECT_EQ(readFile("archiv1.bas"), "new\r\n");
  EXPECT_FALSE(testing::fileExists("ARCHIV1.BAS"));
  files.openFile("FRESH.BAS", OpenMode::Output, 2);
  files.closeAll();
  EXPECT_TRUE(testing::fileExists("FRESH.BAS"));
}

TEST(TextFilesOpen, AFileOpenOnTheOtherChannelCannotBeWrittenOrDeleted) {
  TempDir dir;
  writeFile("data.txt", "keep\r\n");
  ASSERT_EQ(::link("data.txt", "other.txt"), 0);
  TextFiles files;
  files.openFile("DATA.TXT", OpenMode::Input, 1);
  EXPECT_TRUE(files.sameFileAsOpen("OTHER.TXT", 1));
  EXPECT_FALSE(files.sameFileAsOpen("MISSING.TXT", 1));
  EXPECT_FALSE(files.sameFileAsOpen("DATA.TXT", 2));
  struct Case {
    const char* name;
    OpenMode mode;
  } cases[] = {{"Data.Txt", OpenMode::Output},
               {"OTHER.TXT", OpenMode::Append},
               {"DATA.TXT", OpenMode::BinaryEmptied},
               {"other.txt", OpenMode::Binary}};
  for (const auto& c : cases) {
    EXPECT_EQ(reportOf([&] { files.openFile(c.name, c.mode, 2); }),
              std::string("File already open while opening ") + c.name);
    EXPECT_FALSE(files.isOpen(2));
  }
  EXPECT_EQ(reportOf([&] { files.deleteFile("OTHER.TXT"); }),
            "File already open while deleting OTHER.TXT");
  EXPECT_EQ(readFile("data.txt"), "keep\r\n");
  // Reading it twice is fine.
  files.openFile("OTHER.TXT", OpenMode::Input, 2);
  EXPECT_EQ(files.readLine(2), "keep");
  EXPECT_EQ(reportOf([&] { files.openFile("X.TXT", OpenMode::Output, 2); }),
            "File already open while opening X.TXT");

  files.closeAll();
  files.deleteFile("OTHER.TXT");
  EXPECT_FALSE(testing::fileExists("other.txt"));
  EXPECT_EQ(reportOf([&] { files.deleteFile("OTHER.TXT"); }),
            "File not found while deleting OTHER.TXT");
}

TEST(TextFilesOpen, SystemErrorsBecomeTheProgramsMessages) {
  TempDir dir;
  ::mkdir("sub", 0755);
  writeFile("locked.txt", "x");
  ::chmod("locked.txt", 0);
  struct Case {
    std::string name;
    OpenMode mode;
    std::string failure;
  } cases[] = {
      {"MISSING.TXT", OpenMode::Input, "File not found"},
      {"NODIR/X.TXT", OpenMode::Input, "Path not found"},
      {"NODIR/X.TXT", OpenMode::Output, "Path not found"},
      {"LOCKED.TXT/X", OpenMode::Output, "Path not found"},
      {"", OpenMode::Output, "Bad file name"},
      {std::string("A\0B", 3), OpenMode::Output, "Bad file name"},
      {std::string(300, 'N'), OpenMode::Output, "Bad file name"},
      {"SUB", OpenMode::Input, "Path/File access error"},
      {"SUB", OpenMode::Output, "Path/File access error"},
      {"SUB", OpenMode::Binary, "Path/File access error"},
      {"LOCKED.TXT", OpenMode::Input, "Permission denied"},
      {"LOCKED.TXT", OpenMode::Append, "Permission denied"},
  };
  for (const auto& c : cases) {
    if (c.failure == "Permission denied" && ::geteuid() == 0) continue;  // root reads anything
    TextFiles files;
    EXPECT_EQ(reportOf([&] { files.openFile(c.name, c.mode, 1); }),
              c.failure + " while opening " + c.name);
    EXPECT_FALSE(files.isOpen(1));
  }
  EXPECT_FALSE(testing::fileExists("MISSING.TXT"));  // input mode creates nothing

  TextFiles files;
  EXPECT_EQ(reportOf([&] { files.deleteFile("SUB"); }),
            "Path/File access error while deleting SUB");
  EXPECT_EQ(reportOf([&] { files.deleteFile("NODIR/X"); }),
            "Path not found while deleting NODIR/X");
}

TEST(TextFilesOpen, BinaryAccessReadsAReadOnlyFileAndRefusesToWriteIt) {
  TempDir dir;
  ::chmod(".", 0755);
  writeFile("input.bin", "read me");
  ::chmod("input.bin", 0444);
  const int result = testing::runUnprivileged([] {
    TextFiles files;
    files.openFile("INPUT.BIN", OpenMode::Binary, 1);
    if (files.fileLength(1) != 7 || files.readUpTo(1, 100) != "read me") return 1;
    if (reportOf([&] { files.writeBytes(1, "x"); }) !=
        "Permission denied while writing INPUT.BIN") {
      return 2;
    }
    // Where nothing may be created, a missing file is still refused as before.
    if (reportOf([&] { files.openFile("NEW.BIN", OpenMode::Binary, 2); }) !=
        "Permission denied while opening NEW.BIN") {
      return 3;
    }
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "cannot run as a user bound by file permissions";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile("input.bin"), "read me");
}

TEST(TextFilesFaults, AFullDiskKeepsTheBytesBeforeIt) {
  TempDir dir;
  // Buffered text: the failure comes when the buffer is written out, here at close.
  WriteFaults faults{10};
  TextFiles files(&faults);
  files.openFile("OUT.TXT", OpenMode::Output, 2);
  files.writeLine(2, "0123456789abcdef");
  EXPECT_EQ(reportOf([&] { files.closeFile(2); }), "Disk full while writing OUT.TXT");
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(readFile("OUT.TXT"), "0123456789");

  // A write larger than the buffer fails in the write itself; nothing fails twice.
  faults.bytesLeft = 700;
  files.openFile("BIG.TXT", OpenMode::Output, 2);
  files.write(2, std::string(600, 'a'));
  EXPECT_EQ(reportOf([&] { files.write(2, std::string(600, 'b')); }),
            "Disk full while writing BIG.TXT");
  files.closeAll();
  EXPECT_EQ(readFile("BIG.TXT"), std::string(600, 'a') + std::string(100, 'b'));

  // Binary writes, and a length asked while bytes wait.
  faults.bytesLeft = 3;
  files.openFile("BIN.DAT", OpenMode::BinaryEmptied, 2);
  for (char b : std::string("wxyz")) files.writeBytes(2, std::string(1, b));
  EXPECT_EQ(reportOf([&] { files.fileLength(2); }), "Disk full while writing BIN.DAT");
  files.closeAll();
  EXPECT_EQ(readFile("BIN.DAT"), "wxy");
}

TEST(TextFilesFaults, TheSystemsFullDiskIsDiskFull) {
  if (!testing::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TextFiles files;
  files.openFile("/dev/full", OpenMode::Output, 2);
  files.writeLine(2, "x");
  EXPECT_EQ(reportOf([&] { files.closeFile(2); }), "Disk full while writing /dev/full");
}

}  // namespace
}  // namespace tavrin
