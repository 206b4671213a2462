#include "textio/text_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/failure.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/reference_lines.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "textio/file_errors.h"

namespace tavrin {
namespace {

using testing::readFile;
using testing::reportOf;
using testing::TempDir;
using testing::writeFile;

// Every line by readLine, or shown in place by readLineView, which must give the same.
std::string nextLine(TextFiles& files, int channel, bool inPlace) {
  return inPlace ? std::string(files.readLineView(channel)) : files.readLine(channel);
}

std::vector<std::string> readAllLines(TextFiles& files, int channel, bool inPlace) {
  std::vector<std::string> lines;
  while (!files.atEnd(channel)) lines.push_back(nextLine(files, channel, inPlace));
  return lines;
}

std::string bytes(const char* text, std::size_t n) { return std::string(text, n); }

TEST(TextFilesReadLine, LineEndsNulsAndCtrlZ) {
  using E = LineEnd;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<LineEnd> ends = {};  // checked when given
  } cases[] = {
      {"ab\r\ncd\ref", {"ab", "cd", "ef"}, {E::CrLf, E::Cr, E::None}},
      {"ab\ncd\r\n", {"ab", "cd"}, {E::Lf, E::CrLf}},
      {"ab\n\rcd\r\n", {"ab", "", "cd"}, {E::Lf, E::Cr, E::CrLf}},  // LF CR is two line ends
      {"a\nb\nc\n", {"a", "b", "c"}},
      {"ab\r\r\ncd", {"ab", "", "cd"}},
      {"ab\rX", {"ab", "X"}},
      {"ab\r", {"ab"}},
      {"\r\n\r\n", {"", ""}},
      {"\n\n", {"", ""}},
      {"", {}},
      // NUL bytes are dropped as if they were not there, next to every kind of line end.
      {bytes("a\0b\r\n\0\0\r\n", 9), {"ab", ""}},
      {bytes("ab\0\ncd\n\0", 8), {"ab", "cd"}},
      {bytes("ab\r\0\ncd\0\r", 9), {"ab", "cd"}, {E::CrLf, E::Cr}},
      {bytes("ab\n\0\rcd", 7), {"ab", "", "cd"}},
      {bytes("\0\0", 2), {}},
      // A Ctrl-Z ends the file only when nothing but Ctrl-Z, NUL, CR and LF follows it.
      {"abc\x1A"
       "def\r\n",
       {"abc\x1A"
        "def"}},
      {"abc\x1A", {"abc"}},
      {"x\n\x1A", {"x"}, {E::Lf}},
      {bytes("x\r\n\x1A\r\n\x1A\0\0\x1A", 10), {"x"}},
      {"ab\r\x1A", {"ab"}},
      {"\x1A\x1A", {}},
      {"x\r\n\x1A\r\ny", {"x", "\x1A", "y"}},
      {"a\x1A\x1A\nb\x1A", {"a\x1A\x1A", "b"}},
  };
  TempDir dir;
  for (const bool inPlace : {false, true}) {
    for (const auto& c : cases) {
      writeFile("IN.TXT", c.bytes);
      TextFiles files;
      files.openFile("IN.TXT", OpenMode::Input, 1);
      std::vector<std::string> lines;
      std::vector<LineEnd> ends;
      while (!files.atEnd(1)) {
        lines.push_back(nextLine(files, 1, inPlace));
        ends.push_back(files.lastLineEnd(1));
      }
      const std::string shown = ::testing::PrintToString(c.bytes) + (inPlace ? " in place" : "");
      EXPECT_EQ(lines, c.lines) << shown;
      if (!c.ends.empty()) {
        EXPECT_EQ(ends, c.ends) << shown;
      }
      EXPECT_TRUE(files.atEnd(1));
      EXPECT_EQ(reportOf([&] { nextLine(files, 1, inPlace); }),
                "Input past end of file while reading IN.TXT");
    }
  }
}

TEST(TextFilesReadLine, AgreesWithTheRulesAcrossReadAheadBlocks) {
  std::mt19937 random(20240611);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', 26};
  std::discrete_distribution<int> pick({60, 20, 8, 6, 4, 0.3});
  std::string body;
  for (int i = 0; i < 400000; ++i) body += alphabet[pick(random)];
  // Runs of end-mark bytes longer than the read-ahead, once with text after them and once
  // at the end of the file, where they end it.
  const std::string markRun = "\x1A" + std::string(70000, '\n') + std::string(3, '\0') + "\r\x1A";
  const std::string inputs[] = {body, body + markRun + "tail" + markRun};
  TempDir dir;
  for (const bool inPlace : {false, true}) {
    for (const auto& input : inputs) {
      writeFile("BIG.TXT", input);
      TextFiles files;
      files.openFile("BIG.TXT", OpenMode::Input, 1);
      auto lines = readAllLines(files, 1, inPlace);
      auto model = testing::referenceLines(input);
      EXPECT_EQ(lines.size(), model.size());
      for (std::size_t i = 0; i < std::min(lines.size(), model.size()); ++i) {
        ASSERT_EQ(lines[i], model[i]) << "line " << i << (inPlace ? " in place" : "");
      }
    }
  }
}

TEST(TextFilesReadLine, LineEndsSplitAcrossReadAheadBlocks) {
  // The CR is the last byte of the first 64 KiB, its LF the first byte after; later on a
  // CR NUL LF with the NUL on the boundary.
  std::string bytes = std::string(30000, 'a') + "\r\n" + std::string(30000, 'b') + "\r\n" +
                      std::string(5531, 'c') + "\r\nz\n" + std::string(65532, 'd') +
                      std::string("\r\0\nlast", 7);
  ASSERT_EQ(bytes[65535], '\r');
  ASSERT_EQ(bytes[131072], '\0');
  TempDir dir;
  writeFile("IN.TXT", bytes);
  for (const bool inPlace : {false, true}) {
    TextFiles files;
    files.openFile("IN.TXT", OpenMode::Input, 1, 4096);
    auto lines = readAllLines(files, 1, inPlace);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], std::string(5531, 'c'));
    EXPECT_EQ(lines[3], "z");
    EXPECT_EQ(lines[4], std::string(65532, 'd'));
    EXPECT_EQ(lines[5], "last");
  }
}

// A search that wants only the lines beginning with an apostrophe passes over the others
// and meets the same lines, at the same positions, as one that reads every line: across
// read-ahead blocks, with NUL bytes (a line whose NUL comes first begins with what follows
// it), CR LF pairs cut by a block's end, and Ctrl-Z bytes in lines and at the end.
TEST(TextFilesReadLine, PassingOverLinesByTheirFirstByte) {
  std::mt19937 random(20241224);
  const char alphabet[] = {'\'', 'a', '\r', '\n', '\0', 26};
  std::discrete_distribution<int> pick({5, 60, 10, 10, 3, 0.3});
  std::string bytes;
  for (int i = 0; i < 400000; ++i) bytes += alphabet[pick(random)];
  bytes += "\r\n\x1A";
  TempDir dir;
  writeFile("IN.TXT", bytes);
  std::array<bool, 256> firsts{};
  firsts[static_cast<unsigned char>('\'')] = true;

  using Found = std::vector<std::pair<std::string, int64_t>>;
  Found every, skipping;
  std::size_t lines = 0, passed = 0, read = 0;
  TextFiles files;
  files.openFile("IN.TXT", OpenMode::Input, 1);
  while (!files.atEnd(1)) {
    const std::string line = files.readLine(1);
    ++lines;
    if (line.starts_with('\'')) every.emplace_back(line, files.position(1));
  }
  files.closeFile(1);
  files.openFile("IN.TXT", OpenMode::Input, 1);
  while (!files.atEnd(1)) {
    if (const std::size_t n = files.skipLines(1, firsts)) {
      passed += n;
      continue;
    }
    const std::string line(files.readLineView(1));
    ++read;
    if (line.starts_with('\'')) skipping.emplace_back(line, files.position(1));
  }
  EXPECT_GT(passed, 1000u);
  EXPECT_EQ(passed + read, lines);
  EXPECT_EQ(skipping, every);
}

TEST(TextFilesReadLine, LinesUpToOneMebibyte) {
  TempDir dir;
  const std::string longest(kMaxLineLength, 'x');
  writeFile("OK.TXT", std::string(40000, 'w') + "\n" + longest + "\r\n");
  // Line 4 is too long: lines end in LF, CR LF and CR before it (and a NUL sits in a CR LF).
  writeFile("LONG.TXT", std::string("a\nb\r\0\nc\r", 9) + longest + "y\r\nz");
  TextFiles files;
  files.openFile("OK.TXT", OpenMode::Input, 1);
  EXPECT_EQ(files.readLine(1).size(), 40000u);
  EXPECT_EQ(files.readLine(1), longest);
  files.closeFile(1);

  files.openFile("LONG.TXT", OpenMode::Input, 1);
  std::string line;
  for (const char* want : {"a", "b", "c"}) {
    ASSERT_TRUE(files.readLineWithin(1, line));
    EXPECT_EQ(line, want);
  }
  // Read to its end and not kept; reading goes on after it.
  EXPECT_FALSE(files.readLineWithin(1, line));
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(files.lineTooLong(1).reportLine(), "Line too long (line 4) while reading LONG.TXT");
  EXPECT_EQ(files.readLine(1), "z");

  files.setPosition(1, 10);
  EXPECT_EQ(reportOf([&] { files.readLine(1); }), "Line too long (line 4) while reading LONG.TXT");
}

TEST(TextFilesPositions, CountFromOneWithBufferedBytes) {
  TempDir dir;
  writeFile("IN.TXT", std::string("ab\r\ncd\nef\x1A\r\n"));
  TextFiles files;
  files.openFile("IN.TXT", OpenMode::Input, 1);
  EXPECT_EQ(files.position(1), 1);
  EXPECT_EQ(files.readLine(1), "ab");
  EXPECT_EQ(files.position(1), 5);
  EXPECT_EQ(files.readLine(1), "cd");
  EXPECT_EQ(files.position(1), 8);
  EXPECT_EQ(files.readLine(1), "ef");
  EXPECT_TRUE(files.atEnd(1));
  EXPECT_EQ(files.position(1), 10);
  // Setting the position clears the end met at the Ctrl-Z.
  files.setPosition(1, 6);
  EXPECT_FALSE(files.atEnd(1));
  EXPECT_EQ(files.readLine(1), "d");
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

TEST(TextFilesModes, OutputEmptiesAppendKeepsUpdateNeverShortens) {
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
  files.openFile("BIN.DAT", OpenMode::Update, 2);
  EXPECT_EQ(files.position(2), 1);
  files.setPosition(2, 3);
  files.writeBytes(2, "ab");
  EXPECT_EQ(files.fileLength(2), 10);
  EXPECT_EQ(files.readBytes(2, 3), "456");
  files.closeFile(2);
  EXPECT_EQ(readFile("BIN.DAT"), "01ab456789");

  // The rebuilt file starts empty and takes the name whole when committed.
  files.openFile("BIN.DAT", OpenMode::Rebuilt, 2);
  EXPECT_EQ(files.fileLength(2), 0);
  EXPECT_TRUE(files.replacesExisting(2));
  files.writeBytes(2, "xy");
  files.commitFile(2);
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(readFile("BIN.DAT"), "xy");

  // Binary access reads only; update access never creates.
  files.openFile("BIN.DAT", OpenMode::Binary, 2);
  EXPECT_EQ(reportOf([&] { files.writeBytes(2, "z"); }), "Bad file mode");
  files.closeFile(2);
  EXPECT_EQ(reportOf([&] { files.openFile("NEW.DAT", OpenMode::Update, 2); }),
            "File not found while opening NEW.DAT");
  EXPECT_EQ(testing::filesIn("."), (std::vector<std::string>{"BIN.DAT", "OUT.TXT"}));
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
               {"DATA.TXT", OpenMode::Rebuilt},
               {"other.txt", OpenMode::Update}};
  for (const auto& c : cases) {
    EXPECT_EQ(reportOf([&] { files.openFile(c.name, c.mode, 2); }),
              std::string("File already open while opening ") + c.name);
    EXPECT_FALSE(files.isOpen(2));
  }
  EXPECT_EQ(testing::filesIn("."), (std::vector<std::string>{"data.txt", "other.txt"}));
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

// Every error number a user can meet has a message of its own family.
TEST(FileErrors, ErrorNumbersMapToTheNearestMessage) {
  struct Case {
    int error;
    const char* message;
  } cases[] = {
      {ENOENT, "File not found"},
      {ENOTDIR, "Path not found"},
      {ENAMETOOLONG, "Bad file name"},
      {EACCES, "Permission denied"},
      {EROFS, "Permission denied"},
      {ETXTBSY, "Permission denied"},
      {EISDIR, "Path/File access error"},
      {ELOOP, "Path/File access error"},
      {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},
      {EMFILE, "Too many files"},
      {ENFILE, "Too many files"},
      {ENXIO, "Device unavailable"},
      {ENODEV, "Device unavailable"},
      {EIO, "Device I/O error"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(messageFor(failureForErrno(c.error)), c.message) << c.error;
  }
}

TEST(TextFilesOpen, SystemErrorsBecomeTheProgramsMessages) {
  TempDir dir;
  ::mkdir("sub", 0755);
  writeFile("locked.txt", "x");
  ::chmod("locked.txt", 0);
  writeFile("target.txt", "kept\r\n");
  ASSERT_EQ(::symlink("target.txt", "link.txt"), 0);
  ASSERT_EQ(::symlink("nowhere.txt", "dangling.txt"), 0);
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
      // No output goes through a symbolic link, dangling or not.
      {"LINK.TXT", OpenMode::Output, "Path/File access error"},
      {"LINK.TXT", OpenMode::Append, "Path/File access error"},
      {"LINK.TXT", OpenMode::Update, "Path/File access error"},
      {"DANGLING.TXT", OpenMode::Output, "Path/File access error"},
  };
  for (const auto& c : cases) {
    if (c.failure == "Permission denied" && ::geteuid() == 0) continue;  // root reads anything
    TextFiles files;
    EXPECT_EQ(reportOf([&] { files.openFile(c.name, c.mode, 1); }),
              c.failure + " while opening " + c.name);
    EXPECT_FALSE(files.isOpen(1));
  }
  EXPECT_FALSE(testing::fileExists("MISSING.TXT"));  // input mode creates nothing
  EXPECT_FALSE(testing::fileExists("nowhere.txt"));
  EXPECT_EQ(readFile("target.txt"), "kept\r\n");

  TextFiles files;
  EXPECT_EQ(reportOf([&] { files.deleteFile("SUB"); }),
            "Path/File access error while deleting SUB");
  EXPECT_EQ(reportOf([&] { files.deleteFile("NODIR/X"); }),
            "Path not found while deleting NODIR/X");
}

// Inputs need no write access: a running executable (which the system never lets be
// opened for writing) and a file without write permission are read.
TEST(TextFilesOpen, InputsAreReadWithoutWriteAccess) {
  for (OpenMode mode : {OpenMode::Input, OpenMode::Binary}) {
    TextFiles files;
    files.openFile("/proc/self/exe", mode, 1);
    EXPECT_GT(files.fileLength(1), 0);
    EXPECT_EQ(files.readLine(1).substr(0, 4),
              "\x7F"
              "ELF");
  }
  TempDir dir;
  ::chmod(".", 0755);
  writeFile("input.bin", "read me");
  ::chmod("input.bin", 0444);
  const int result = testing::runUnprivileged([] {
    TextFiles files;
    files.openFile("INPUT.BIN", OpenMode::Binary, 1);
    if (files.fileLength(1) != 7 || files.readUpTo(1, 100) != "read me") return 1;
    files.openFile("input.bin", OpenMode::Input, 2);
    if (files.readLine(2) != "read me") return 2;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "cannot run as a user bound by file permissions";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile("input.bin"), "read me");
}

TEST(TextFilesFaults, AFullDiskKeepsTheBytesBeforeIt) {
  testing::MemoryFileSystem disk;
  testing::FaultyFileSystem faults(disk);
  auto readFile = [&](const std::string& name) { return disk.readFile(name); };
  // Buffered text: the failure comes when the buffer is written out, here at close.
  faults.bytesLeft = 10;
  TextFiles files(faults);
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
  files.openFile("BIN.DAT", OpenMode::Rebuilt, 2);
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
