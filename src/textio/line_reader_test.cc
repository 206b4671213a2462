#include "textio/line_reader.h"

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
#include "textio/byte_reader.h"
#include "textio/file_errors.h"
#include "textio/rebuilt_file.h"
#include "textio/text_writer.h"

namespace tavrin {
namespace {

using testing::readFile;
using testing::reportOf;
using testing::TempDir;
using testing::writeFile;

// The three ways of reading lines, which must meet the same lines: shown in place, copied
// into storage of the caller's, and passing over lines by their first byte first (here
// every line but those beginning with "a" is passed over where it can be).
enum class Reading { InPlace, Copied, Passing };
constexpr Reading kReadings[] = {Reading::InPlace, Reading::Copied, Reading::Passing};

const char* nameOf(Reading r) {
  return r == Reading::InPlace ? " in place" : r == Reading::Copied ? " copied" : " passing over";
}

// The next line as reading r gives it; what was passed over on the way is counted in
// passed and not given.
LineRead readOne(LineReader& in, Reading r, std::string& line, std::size_t* passed = nullptr) {
  if (r == Reading::Passing) {
    std::array<bool, 256> firsts{};
    firsts[static_cast<unsigned char>('a')] = true;
    const std::size_t n = in.skipLines(firsts);
    if (passed) *passed += n;
  }
  if (r == Reading::Copied) return in.next(line);
  std::string_view shown;
  const LineRead read = in.next(shown);
  line.assign(shown);
  return read;
}

std::vector<std::string> readAllLines(LineReader& in, Reading r) {
  std::vector<std::string> lines;
  std::string line;
  while (readOne(in, r, line) != LineRead::None) lines.push_back(line);
  return lines;
}

std::string bytes(const char* text, std::size_t n) { return std::string(text, n); }

TEST(LineReader, LineEndsNulsAndCtrlZInEveryWayOfReading) {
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
      // No line is left where only NUL bytes, or NUL bytes and a closing Ctrl-Z, remain;
      // a line end before them still ends a line.
      {std::string(95, '\0'), {}},
      {bytes("\0", 1), {}},
      {bytes("\0\0\x1A", 3), {}},
      {bytes("\r\n\0", 3), {""}, {E::CrLf}},
      {bytes("\r\n\0\r\n\0\0", 7), {"", ""}, {E::CrLf, E::CrLf}},
      {"hello\r\n\r\n", {"hello", ""}, {E::CrLf, E::CrLf}},
      {"hello\r\n\x1A", {"hello"}, {E::CrLf}},
      {"hello\x1A", {"hello"}, {E::None}},
      {bytes("hello\0\0\x1A", 8), {"hello"}, {E::None}},
      {bytes("hello\r\n\0\0\0", 10), {"hello"}, {E::CrLf}},
      {bytes("hello\r\n\r\n\0\0\x1A\0", 13), {"hello", ""}, {E::CrLf, E::CrLf}},
  };
  TempDir dir;
  for (const Reading r : kReadings) {
    for (const auto& c : cases) {
      writeFile("IN.TXT", c.bytes);
      auto fs = makePosixFileSystem();
      LineReader in(*fs, "IN.TXT");
      std::vector<std::string> lines;
      std::vector<LineEnd> ends;
      std::string line;
      std::size_t passed = 0;
      while (readOne(in, r, line, &passed) != LineRead::None) {
        lines.push_back(line);
        ends.push_back(in.lineEnd());
      }
      const std::string shown = ::testing::PrintToString(c.bytes) + nameOf(r);
      if (r == Reading::Passing) {
        // Every line is met, passed over or read; those that begin with "a" are read.
        EXPECT_EQ(lines.size() + passed, c.lines.size()) << shown;
        const auto notA = [](const std::string& l) { return !l.starts_with('a'); };
        std::vector<std::string> want = c.lines;
        std::erase_if(want, notA);
        std::erase_if(lines, notA);
        EXPECT_EQ(lines, want) << shown;
      } else {
        EXPECT_EQ(lines, c.lines) << shown;
        if (!c.ends.empty()) {
          EXPECT_EQ(ends, c.ends) << shown;
        }
      }
      // Once none is left, none is left again.
      EXPECT_EQ(in.next(line), LineRead::None) << shown;
      EXPECT_EQ(reportOf([&] { in.nextLine(); }), "Input past end of file while reading IN.TXT");
    }
  }
}

TEST(LineReader, AgreesWithTheRulesAcrossReadAheadBlocks) {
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
  auto fs = makePosixFileSystem();
  for (const Reading r : {Reading::InPlace, Reading::Copied}) {
    for (const auto& input : inputs) {
      writeFile("BIG.TXT", input);
      LineReader in(*fs, "BIG.TXT");
      auto lines = readAllLines(in, r);
      auto model = testing::referenceLines(input);
      EXPECT_EQ(lines.size(), model.size());
      for (std::size_t i = 0; i < std::min(lines.size(), model.size()); ++i) {
        ASSERT_EQ(lines[i], model[i]) << "line " << i << nameOf(r);
      }
    }
  }
}

TEST(LineReader, LineEndsSplitAcrossReadAheadBlocks) {
  // The CR is the last byte of the first 64 KiB, its LF the first byte after; later on a
  // CR NUL LF with the NUL on the boundary.
  std::string bytes = std::string(30000, 'a') + "\r\n" + std::string(30000, 'b') + "\r\n" +
                      std::string(5531, 'c') + "\r\nz\n" + std::string(65532, 'd') +
                      std::string("\r\0\nlast", 7);
  ASSERT_EQ(bytes[65535], '\r');
  ASSERT_EQ(bytes[131072], '\0');
  TempDir dir;
  writeFile("IN.TXT", bytes);
  auto fs = makePosixFileSystem();
  for (const Reading r : {Reading::InPlace, Reading::Copied}) {
    LineReader in(*fs, "IN.TXT", 4096);
    auto lines = readAllLines(in, r);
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
TEST(LineReader, PassingOverLinesByTheirFirstByte) {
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
  auto fs = makePosixFileSystem();
  {
    LineReader in(*fs, "IN.TXT");
    std::string line;
    while (in.next(line) != LineRead::None) {
      ++lines;
      if (line.starts_with('\'')) every.emplace_back(line, in.position());
    }
  }
  LineReader in(*fs, "IN.TXT");
  for (;;) {
    if (const std::size_t n = in.skipLines(firsts)) {
      passed += n;
      continue;
    }
    std::string_view line;
    if (in.next(line) == LineRead::None) break;
    ++read;
    if (line.starts_with('\'')) skipping.emplace_back(std::string(line), in.position());
  }
  EXPECT_GT(passed, 1000u);
  EXPECT_EQ(passed + read, lines);
  EXPECT_EQ(skipping, every);
}

TEST(LineReader, LinesUpToOneMebibyte) {
  TempDir dir;
  const std::string longest(kMaxLineLength, 'x');
  writeFile("OK.TXT", std::string(40000, 'w') + "\n" + longest + "\r\n");
  // Line 4 is too long: lines end in LF, CR LF and CR before it (and a NUL sits in a CR LF).
  writeFile("LONG.TXT", std::string("a\nb\r\0\nc\r", 9) + longest + "y\r\nz");
  auto fs = makePosixFileSystem();
  {
    LineReader in(*fs, "OK.TXT");
    EXPECT_EQ(in.nextLine().size(), 40000u);
    EXPECT_EQ(in.nextLine(), longest);
  }
  LineReader in(*fs, "LONG.TXT");
  std::string line;
  for (const char* want : {"a", "b", "c"}) {
    ASSERT_EQ(in.next(line), LineRead::Line);
    EXPECT_EQ(line, want);
  }
  // Read to its end and not kept; reading goes on after it.
  EXPECT_EQ(in.next(line), LineRead::TooLong);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(in.lineTooLong().reportLine(), "Line too long (line 4) while reading LONG.TXT");
  EXPECT_EQ(in.nextLine(), "z");

  in.seek(10);
  EXPECT_EQ(reportOf([&] { in.nextLine(); }), "Line too long (line 4) while reading LONG.TXT");
}

TEST(TypedFilePositions, CountFromOneWithBufferedBytes) {
  TempDir dir;
  writeFile("IN.TXT", std::string("ab\r\ncd\nef\x1A\r\n"));
  auto fs = makePosixFileSystem();
  LineReader in(*fs, "IN.TXT");
  EXPECT_EQ(in.position(), 1);
  EXPECT_EQ(in.nextLine(), "ab");
  EXPECT_EQ(in.lineStart(), 1);
  EXPECT_EQ(in.position(), 5);
  EXPECT_EQ(in.nextLine(), "cd");
  EXPECT_EQ(in.lineStart(), 5);
  EXPECT_EQ(in.position(), 8);
  EXPECT_EQ(in.nextLine(), "ef");
  std::string line;
  EXPECT_EQ(in.next(line), LineRead::None);
  EXPECT_EQ(in.position(), 10);
  // Moving clears the end met at the Ctrl-Z.
  in.seek(6);
  EXPECT_EQ(in.nextLine(), "d");
  in.seek(2);
  EXPECT_EQ(in.nextLine(), "b");
  in.seek(100);  // past the end: no line is left
  EXPECT_EQ(in.next(line), LineRead::None);
  for (int64_t bad : {0, -1}) {
    EXPECT_EQ(reportOf([&] { in.seek(bad); }), "Bad record number while reading IN.TXT");
  }

  TextWriter out(*fs, "OUT.TXT", WriteMode::Replace);
  out.writeLine("abc");
  EXPECT_EQ(out.position(), 6);
  EXPECT_EQ(out.length(), 5);  // buffered bytes count
  EXPECT_EQ(reportOf([&] { out.seek(0); }), "Bad record number while writing OUT.TXT");
}

TEST(TypedFilePositions, MovingBackOverwritesTheLastLineEnd) {
  TempDir dir;
  auto fs = makePosixFileSystem();
  {
    TextWriter out(*fs, "A.TXT", WriteMode::Replace);
    out.writeLine("first");
    out.seek(out.position() - 2);
    out.writeLine(" joined");
    out.close();
  }
  EXPECT_EQ(readFile("A.TXT"), "first joined\r\n");

  // Moving back and writing nothing more keeps the line end: writing never shortens.
  {
    TextWriter out(*fs, "B.TXT", WriteMode::Replace);
    out.writeLine("first");
    out.seek(out.position() - 2);
    out.close();
  }
  EXPECT_EQ(readFile("B.TXT"), "first\r\n");
}

TEST(TypedFileModes, ReplaceEmptiesUpdateNeverShortensRebuiltTakesTheNameWhole) {
  TempDir dir;
  auto fs = makePosixFileSystem();
  writeFile("OUT.TXT", "old content\r\n");
  {
    TextWriter out(*fs, "OUT.TXT", WriteMode::Replace);
    EXPECT_EQ(out.length(), 0);
    out.writeLine("new");
  }
  EXPECT_EQ(readFile("OUT.TXT"), "new\r\n");

  writeFile("BIN.DAT", "0123456789");
  {
    TextWriter out(*fs, "BIN.DAT", WriteMode::Update);
    EXPECT_EQ(out.position(), 1);
    out.seek(3);
    out.write("ab");
    EXPECT_EQ(out.length(), 10);
  }
  EXPECT_EQ(readFile("BIN.DAT"), "01ab456789");

  // The rebuilt file starts empty and takes the name whole when committed.
  {
    RebuiltFile rebuilt(*fs, "BIN.DAT");
    EXPECT_EQ(rebuilt.length(), 0);
    EXPECT_TRUE(rebuilt.replacesExisting());
    rebuilt.writeBytes("xy");
    rebuilt.commit();
  }
  EXPECT_EQ(readFile("BIN.DAT"), "xy");

  // An update never creates.
  EXPECT_EQ(reportOf([&] { TextWriter(*fs, "NEW.DAT", WriteMode::Update); }),
            "File not found while opening NEW.DAT");
  EXPECT_EQ(testing::filesIn("."), (std::vector<std::string>{"BIN.DAT", "OUT.TXT"}));
}

TEST(TypedFileModes, ByteReadsPadWithZeroBytes) {
  TempDir dir;
  writeFile("BIN.DAT", "abcdef");
  auto fs = makePosixFileSystem();
  ByteReader in(*fs, "BIN.DAT");
  EXPECT_EQ(in.readUpTo(100), "abcdef");
  in.seek(1);
  EXPECT_EQ(in.readBytes(4), "abcd");
  EXPECT_EQ(in.readBytes(5), std::string("ef\0\0\0", 5));
  EXPECT_EQ(in.position(), 10);
  EXPECT_EQ(in.readUpTo(100), "");
  in.seek(5);
  EXPECT_EQ(in.readUpTo(100), "ef");
  EXPECT_EQ(in.length(), 6);
}

TEST(TypedFileOpen, NamesAreMatchedWithoutRegardToCase) {
  TempDir dir;
  writeFile("archiv1.bas", "old");
  writeFile("readme.txt", "hello\r\n");
  auto fs = makePosixFileSystem();
  LineReader in(*fs, "README.TXT");
  EXPECT_EQ(in.nextLine(), "hello");
  EXPECT_EQ(in.name(), "README.TXT");
  {
    TextWriter out(*fs, "ARCHIV1.BAS", WriteMode::Replace);
    out.writeLine("new");
  }
  EXPECT_EQ(readFile("archiv1.bas"), "new\r\n");
  EXPECT_FALSE(testing::fileExists("ARCHIV1.BAS"));
  { TextWriter out(*fs, "FRESH.BAS", WriteMode::Replace); }
  EXPECT_TRUE(testing::fileExists("FRESH.BAS"));
}

TEST(TypedFileOpen, AFileBeingReadCannotBeWrittenOrDeleted) {
  TempDir dir;
  writeFile("data.txt", "keep\r\n");
  ASSERT_EQ(::link("data.txt", "other.txt"), 0);
  auto fs = makePosixFileSystem();
  LineReader in(*fs, "DATA.TXT");
  const FileIdentity* reading = &in.identity();
  for (const char* name : {"Data.Txt", "OTHER.TXT", "other.txt"}) {
    for (const WriteMode mode : {WriteMode::Replace, WriteMode::Fresh, WriteMode::Update}) {
      EXPECT_EQ(reportOf([&] { TextWriter(*fs, name, mode, kDefaultBufferSize, reading); }),
                std::string("File already open while opening ") + name);
    }
    EXPECT_EQ(reportOf([&] { RebuiltFile(*fs, name, reading); }),
              std::string("File already open while opening ") + name);
  }
  EXPECT_EQ(testing::filesIn("."), (std::vector<std::string>{"data.txt", "other.txt"}));
  EXPECT_EQ(reportOf([&] { deleteFile(*fs, "OTHER.TXT", reading); }),
            "File already open while deleting OTHER.TXT");
  EXPECT_EQ(readFile("data.txt"), "keep\r\n");
  // Reading it twice is fine.
  LineReader again(*fs, "OTHER.TXT");
  EXPECT_EQ(again.nextLine(), "keep");

  deleteFile(*fs, "OTHER.TXT");
  EXPECT_FALSE(testing::fileExists("other.txt"));
  EXPECT_EQ(reportOf([&] { deleteFile(*fs, "OTHER.TXT"); }),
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

enum class Open { Lines, Bytes, Replace, Update };

TEST(TypedFileOpen, SystemErrorsBecomeTheProgramsMessages) {
  TempDir dir;
  ::mkdir("sub", 0755);
  writeFile("locked.txt", "x");
  ::chmod("locked.txt", 0);
  writeFile("target.txt", "kept\r\n");
  ASSERT_EQ(::symlink("target.txt", "link.txt"), 0);
  ASSERT_EQ(::symlink("nowhere.txt", "dangling.txt"), 0);
  struct Case {
    std::string name;
    Open how;
    std::string failure;
  } cases[] = {
      {"MISSING.TXT", Open::Lines, "File not found"},
      {"NODIR/X.TXT", Open::Lines, "Path not found"},
      {"NODIR/X.TXT", Open::Replace, "Path not found"},
      {"LOCKED.TXT/X", Open::Replace, "Path not found"},
      {"", Open::Replace, "Bad file name"},
      {std::string("A\0B", 3), Open::Replace, "Bad file name"},
      {std::string(300, 'N'), Open::Replace, "Bad file name"},
      {"SUB", Open::Lines, "Path/File access error"},
      {"SUB", Open::Replace, "Path/File access error"},
      {"SUB", Open::Bytes, "Path/File access error"},
      {"LOCKED.TXT", Open::Lines, "Permission denied"},
      {"LOCKED.TXT", Open::Update, "Permission denied"},
      // No output goes through a symbolic link, dangling or not.
      {"LINK.TXT", Open::Replace, "Path/File access error"},
      {"LINK.TXT", Open::Update, "Path/File access error"},
      {"DANGLING.TXT", Open::Replace, "Path/File access error"},
  };
  auto fs = makePosixFileSystem();
  for (const auto& c : cases) {
    if (c.failure == "Permission denied" && ::geteuid() == 0) continue;  // root reads anything
    EXPECT_EQ(reportOf([&] {
                switch (c.how) {
                  case Open::Lines:
                    LineReader(*fs, c.name);
                    break;
                  case Open::Bytes:
                    ByteReader(*fs, c.name);
                    break;
                  case Open::Replace:
                    TextWriter(*fs, c.name, WriteMode::Replace);
                    break;
                  case Open::Update:
                    TextWriter(*fs, c.name, WriteMode::Update);
                    break;
                }
              }),
              c.failure + " while opening " + c.name);
  }
  EXPECT_FALSE(testing::fileExists("MISSING.TXT"));  // reading creates nothing
  EXPECT_FALSE(testing::fileExists("nowhere.txt"));
  EXPECT_EQ(readFile("target.txt"), "kept\r\n");

  EXPECT_EQ(reportOf([&] { deleteFile(*fs, "SUB"); }), "Path/File access error while deleting SUB");
  EXPECT_EQ(reportOf([&] { deleteFile(*fs, "NODIR/X"); }), "Path not found while deleting NODIR/X");
}

// Inputs need no write access: a running executable (which the system never lets be
// opened for writing) and a file without write permission are read.
TEST(TypedFileOpen, InputsAreReadWithoutWriteAccess) {
  auto fs = makePosixFileSystem();
  {
    LineReader lines(*fs, "/proc/self/exe");
    EXPECT_GT(lines.length(), 0);
    EXPECT_EQ(lines.nextLine().substr(0, 4),
              "\x7F"
              "ELF");
    ByteReader bytes(*fs, "/proc/self/exe");
    EXPECT_EQ(bytes.readUpTo(4),
              "\x7F"
              "ELF");
  }
  TempDir dir;
  ::chmod(".", 0755);
  writeFile("input.bin", "read me");
  ::chmod("input.bin", 0444);
  const int result = testing::runUnprivileged([] {
    auto fs = makePosixFileSystem();
    ByteReader bytes(*fs, "INPUT.BIN");
    if (bytes.length() != 7 || bytes.readUpTo(100) != "read me") return 1;
    LineReader lines(*fs, "input.bin");
    if (lines.nextLine() != "read me") return 2;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "cannot run as a user bound by file permissions";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile("input.bin"), "read me");
}

TEST(TypedFileFaults, AFullDiskKeepsTheBytesBeforeIt) {
  testing::MemoryFileSystem disk;
  testing::FaultyFileSystem faults(disk);
  auto readFile = [&](const std::string& name) { return disk.readFile(name); };
  // Buffered text: the failure comes when the buffer is written out, here at close.
  faults.bytesLeft = 10;
  {
    TextWriter out(faults, "OUT.TXT", WriteMode::Replace);
    out.writeLine("0123456789abcdef");
    EXPECT_EQ(reportOf([&] { out.close(); }), "Disk full while writing OUT.TXT");
  }
  EXPECT_EQ(readFile("OUT.TXT"), "0123456789");

  // A write larger than the buffer fails in the write itself; nothing fails twice.
  faults.bytesLeft = 700;
  {
    TextWriter out(faults, "BIG.TXT", WriteMode::Replace);
    out.write(std::string(600, 'a'));
    EXPECT_EQ(reportOf([&] { out.write(std::string(600, 'b')); }),
              "Disk full while writing BIG.TXT");
    out.close();
  }
  EXPECT_EQ(readFile("BIG.TXT"), std::string(600, 'a') + std::string(100, 'b'));

  // Binary writes, and a length asked while bytes wait.
  faults.bytesLeft = 3;
  {
    RebuiltFile rebuilt(faults, "BIN.DAT");
    for (char b : std::string("wxyz")) rebuilt.writeBytes(std::string(1, b));
    EXPECT_EQ(reportOf([&] { rebuilt.length(); }), "Disk full while writing BIN.DAT");
  }
  EXPECT_EQ(readFile("BIN.DAT"), "wxy");
}

TEST(TypedFileFaults, TheSystemsFullDiskIsDiskFull) {
  if (!testing::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto fs = makePosixFileSystem();
  TextWriter out(*fs, "/dev/full", WriteMode::Replace);
  out.writeLine("x");
  EXPECT_EQ(reportOf([&] { out.close(); }), "Disk full while writing /dev/full");
}

}  // namespace
}  // namespace tavrin
