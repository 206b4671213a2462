#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "encode/script_writer.h"
#include "support/extract_test_support.h"

namespace tavrin::testing {
namespace {

// Lines a mail program or a person may put between posted pages. Some begin with "G" or
// look like a trailer, or begin with an apostrophe without being a page-break line.
const std::vector<std::string> kJunk = {
    "From: alice@example.org",
    "Subject: IN.BIN, next part",
    "Date: Mon, 3 Feb 1997 10:00",
    "",
    "-- ",
    "Best regards, Bob",
    "Greetings from the archive",
    "G\"$$$$$$$$",
    "N=12 Bad weather today",
    "X=Bad",
    "  indented reply text",
    "CLS",
    "X-Scanned: \x1A\x1A clean",  // a stray Ctrl-Z, an ordinary byte
    std::string(100000, 'h'),     // a long HTML line
    std::string(1048577, 'G'),    // longer than a line may be: passed over
    "'Twas a fine day.",
    "'>> quoted by the mail program",
};

// The capture as mail programs of this platform may save it: line ends left as they are,
// every line end turned to LF, or the pages kept CR LF while the mail around them is LF.
enum class LineEnds { CrLf, Lf, MixedPagesCrLf };

std::string lfOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string makeInput(std::mt19937& rng, std::size_t size, int kind) {
  std::string bytes(size, '\0');
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  for (char& b : bytes) {
    switch (kind) {
      case 0:
        b = static_cast<char>(byte(rng));
        break;  // random
      case 1:
        break;  // all zero
      case 2:
        b = '\xFF';
        break;  // all 255
      default:
        if (percent(rng) < 10) b = static_cast<char>(byte(rng));  // sparse
    }
  }
  return bytes;
}

// Encodes IN.BIN with the program's own script writer and returns its page files.
std::vector<std::string> encodePages(const std::string& bytes, int pageLength, int reserved) {
  writeFile("IN.BIN", bytes);
  RunSettings settings;
  settings.inputName = "IN.BIN";
  settings.baseName = "IN.BIN";
  settings.prefix = "PG";
  settings.pageLength = pageLength;
  settings.reservedLines = reserved;
  settings.inputLength = static_cast<int64_t>(bytes.size());
  ScriptedKeys keys;
  Console console(25, nullptr, &keys);
  auto fs = makePosixFileSystem();
  ScriptWriter writer(console, *fs, settings);
  beginScript(writer);
  encodeInput(writer);
  writeTrailer(writer);
  std::vector<std::string> pages;
  for (int page = 1; page <= writer.pageNumber; ++page) {
    pages.push_back(readFile("PG" + std::to_string(page) + ".BAS"));
  }
  return pages;
}

TEST(ExtractRoundTrip, EncodedPagesJoinedWithJunkComeBack) {
  std::mt19937 rng(20240601);
  std::vector<std::size_t> sizes = {1,    2,    3,    4,    5,     45,    46,    47,    48,
                                    49,   93,   94,   95,   140,   141,   142,   2999,  3000,
                                    3001, 4699, 4700, 4701, 23998, 23999, 24000, 24000, 24000};
  std::uniform_int_distribution<std::size_t> anySize(1, 24000);
  for (int i = 0; i < 12; ++i) sizes.push_back(anySize(rng));

  std::uniform_int_distribution<int> pageLength(5, 120);
  std::uniform_int_distribution<int> junkCount(0, 6);
  std::uniform_int_distribution<std::size_t> junkLine(0, kJunk.size() - 1);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int kind = static_cast<int>(i % 4);
    const std::string bytes = makeInput(rng, sizes[i], kind);
    const int length = pageLength(rng);
    const int reserved = std::uniform_int_distribution<int>(0, length + 3)(rng);
    SCOPED_TRACE(::testing::Message() << "size " << sizes[i] << " kind " << kind << " page length "
                                      << length << " reserved " << reserved);
    TempDir dir;
    std::vector<std::string> pages = encodePages(bytes, length, reserved);
    const auto ends = static_cast<LineEnds>(i % 3);
    SCOPED_TRACE(::testing::Message() << "line ends " << static_cast<int>(ends));
    std::string mail;
    const std::string junkEnd = ends == LineEnds::CrLf ? "\r\n" : "\n";
    for (const std::string& page : pages) {
      for (int j = junkCount(rng); j > 0; --j) mail += kJunk[junkLine(rng)] + junkEnd;
      mail += ends == LineEnds::Lf ? lfOnly(page) : page;
    }
    mail += "-- " + junkEnd + "Bob" + junkEnd;
    std::filesystem::remove("IN.BIN");

    Extraction run = runExtract("MAIL.TXT", mail);
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.rows.empty());
    EXPECT_EQ(run.rows.back(), "IN.BIN successfully extracted.");
    EXPECT_TRUE(readFile("IN.BIN") == bytes) << "the rebuilt bytes differ";
  }
}

}  // namespace
}  // namespace tavrin::testing
