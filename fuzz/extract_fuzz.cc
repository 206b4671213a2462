// Script extraction on arbitrary captures, and on captures that the program's own
// encoder made from the fuzz bytes, all on an in-memory file system. Every run starts in a
// directory that already holds a file and links named like common outputs (one of them
// pointing at a file elsewhere, one dangling). Whatever a capture holds, the run ends with
// one of its closing lines, followed by what the page numbers told, or with a failure of
// the file system for the error report (a directory under the script's name); a file or
// link that was there changes only when the extraction succeeds (the answer to the replace
// question is Y for inputs of odd length), and then only the one it names, which becomes a
// plain file; nothing elsewhere changes, at most one entry is added, no file is left open
// and the capture itself is never changed. A script the encoder wrote, its pages joined
// with mail between them, extracts to exactly the bytes it was made from (in the place of
// a link of that name), with nothing said after the success line; whole pages in order are
// not cut at all; and the pages shuffled extract to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture/page_cutter.h"
#include "common/run_settings.h"
#include "common/text.h"
#include "console/console.h"
#include "console/key_source.h"
#include "encode/script_writer.h"
#include "extract/script_extractor.h"
#include "format/script_format.h"
#include "fuzz_support.h"
#include "support/memory_file_system.h"
#include "textio/error_report.h"
#include "textio/file_errors.h"
#include "textio/line_reader.h"
#include "whole_pages.h"

namespace {

using tavrin::fuzz::check;
using tavrin::testing::MemoryFileSystem;
using Entries = std::map<std::string, std::string>;

constexpr const char* kCapture = "CAPTURE.TXT";
constexpr const char* kVictim = "elsewhere/victim";
constexpr const char* kTheirWork = "their own work\r\n";

// The whole screen as one text, rows of 80 cells one after the other, trailing blanks
// removed: the closing line ends it even when a long name wrapped it over two rows.
std::string screenText(const tavrin::Console& console) {
  const tavrin::ScreenModel& screen = console.screen();
  std::string text;
  for (const tavrin::Cell& cell : screen.cells) text += static_cast<char>(cell.ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

int64_t markerOf(const std::string& capture) {
  std::size_t marker = capture.find(tavrin::scriptMarker());
  return marker == std::string::npos ? 1 : static_cast<int64_t>(marker) + 1;
}

// What lies in the file system before a run: the capture, a file and links named like the
// outputs of common scripts, and a file elsewhere that two links point at.
void prepare(MemoryFileSystem& disk, const std::string& capture) {
  disk.writeFile(kCapture, capture);
  disk.writeFile(kVictim, kTheirWork);
  disk.writeFile("DATA.BIN", kTheirWork);
  disk.writeFile("hello.bin", kTheirWork);
  disk.makeLink("X.BIN", std::string("../") + kVictim);
  disk.makeLink("ORIG.BIN", kVictim);
  disk.makeLink("A.BIN", "elsewhere/nothing");
}

struct Outcome {
  int status = -1;
  std::string screen;
  // A failure of the file system that the run handed on to the error report (a directory
  // under the rebuilt file's name), which then ends the program with status 1.
  std::optional<tavrin::FileError> fileFailure;
};

Outcome extract(MemoryFileSystem& disk, const std::string& capture, tavrin::Console& console) {
  tavrin::RunSettings settings;
  settings.inputName = kCapture;
  settings.markerPosition = markerOf(capture);
  Outcome out;
  try {
    out.status = tavrin::extractScript(console, disk, settings);
  } catch (const tavrin::FileError& e) {
    out.status = tavrin::kErrorExitStatus;
    out.fileFailure = e;
  }
  out.screen = screenText(console);
  return out;
}

// Checks what a run left against what was there before it.
void checkLeft(MemoryFileSystem& disk, const Entries& before, const Outcome& run) {
  check(disk.openFiles() == 0, "a file was left open");
  const Entries after = disk.contents();
  std::vector<std::string> changed, added;
  for (const auto& [name, value] : after) {
    auto was = before.find(name);
    if (was == before.end()) {
      added.push_back(name);
    } else if (was->second != value) {
      changed.push_back(name);
    }
  }
  for (const auto& [name, value] : before) {
    check(after.count(name) == 1, "an entry went away: " + name);
  }
  check(added.size() + changed.size() <= 1, "more than one entry was made or changed");
  for (const auto& name : added) {
    check(name.find('/') == std::string::npos, "an entry made elsewhere: " + name);
    check(name.front() != '.', "a hidden file was made: " + name);
    check(after.at(name) != "/", "a directory was made: " + name);
  }
  for (const auto& name : changed) {
    check(run.status == 0, "a failed run changed " + name);
    check(name.find('/') == std::string::npos, "a file elsewhere was changed: " + name);
    check(!after.at(name).starts_with("->"), "a replaced link is still a link: " + name);
  }
}

void arbitraryCapture(const std::string& capture) {
  MemoryFileSystem disk;
  prepare(disk, capture);
  const Entries before = disk.contents();
  tavrin::ScriptedKeys keys(capture.size() % 2 == 1 ? "y\r" : "");
  tavrin::Console console(25, nullptr, &keys);
  const Outcome run = extract(disk, capture, console);
  check(run.status == 0 || run.status == 1, "unexpected exit status");
  if (run.fileFailure) {
    // A name no file can have is the script's fault, told in the run's own closing line.
    check(run.fileFailure->kind() != tavrin::FileFailure::BadName,
          "a bad name went to the error report: " + run.fileFailure->message());
    checkLeft(disk, before, run);
    return;
  }
  // After the result line, one row or more for each line of what the page numbers told.
  std::vector<std::string> said;
  {
    tavrin::LineReader in(disk, kCapture);
    said = tavrin::reportLines(
        tavrin::cutCapture(console, in, markerOf(capture), tavrin::CaptureFormat::Script).report);
  }
  std::string rows;
  for (std::size_t i = 0; i < said.size(); ++i) {
    rows += said[i];
    if (i + 1 < said.size()) rows.resize((rows.size() + 79) / 80 * 80, ' ');
  }
  check(run.screen.ends_with(rows), "the lines after the result line differ: " + run.screen);
  const std::string verdict(
      tavrin::rightTrim(std::string_view(run.screen).substr(0, run.screen.size() - rows.size())));
  // A failure while decoding is reported at the cursor, behind the progress bar.
  check(run.status == 0 ? verdict.ends_with(tavrin::kExtractedSuffix)
                        : verdict.ends_with(tavrin::kBadChecksum) ||
                              verdict.ends_with(tavrin::kErrorReadingScript) ||
                              verdict.ends_with(tavrin::kNotReplacedSuffix),
        "unexpected closing line: " + verdict);
  checkLeft(disk, before, run);
}

// The page files the encoder writes from bytes, read back in page order.
std::vector<std::string> encodedPages(const std::string& bytes, int pageLength, int reservedLines) {
  MemoryFileSystem disk;
  disk.writeFile("ORIG.BIN", bytes);
  tavrin::RunSettings settings;
  settings.inputName = settings.baseName = "ORIG.BIN";
  settings.prefix = "PG";
  settings.pageLength = pageLength;
  settings.reservedLines = reservedLines;
  settings.inputLength = static_cast<int64_t>(bytes.size());
  tavrin::ScriptedKeys keys;
  tavrin::Console console(25, nullptr, &keys);
  int pages = 0;
  {
    tavrin::ScriptWriter writer(console, disk, settings);
    tavrin::beginScript(writer);
    tavrin::encodeInput(writer);
    tavrin::writeTrailer(writer);
    pages = writer.pageNumber;
  }
  std::vector<std::string> texts;
  for (int page = 1; page <= pages; ++page) {
    texts.push_back(disk.readFile("PG" + std::to_string(page) + ".BAS"));
  }
  return texts;
}

// The pages in the given order, joined into one capture with a mail header before the
// first page and mail between every two pages.
std::string asCapture(const std::vector<std::string>& pages,
                      const std::vector<std::size_t>& order) {
  std::string capture = "From: someone\r\nSubject: the script\r\n\r\n";
  for (std::size_t n : order) {
    capture += pages[n];
    capture += "\r\n-- \r\nGreetings, and a line that starts with G\r\nN=1 Bad\r\n\r\n";
  }
  return capture;
}

// Extracts the capture, answering Y to replace the link ORIG.BIN, and checks that it gives
// bytes back, with the success line alone at the start of a row after an empty row, and
// after it the lines of said, one a row; the link's target is unchanged.
void extractsTo(const std::string& capture, const std::string& bytes,
                const std::vector<std::string>& said) {
  MemoryFileSystem disk;
  prepare(disk, capture);
  const Entries before = disk.contents();
  tavrin::ScriptedKeys keys("y\r");
  tavrin::Console console(25, nullptr, &keys);
  const Outcome run = extract(disk, capture, console);
  check(run.status == 0, "the encoder's own script did not extract: " + run.screen);
  std::string rows = std::string(80, ' ') + "ORIG.BIN" + tavrin::kExtractedSuffix;
  for (const std::string& line : said) rows += std::string(80 - rows.size() % 80, ' ') + line;
  check(run.screen.ends_with(rows), "wrong closing lines: " + run.screen);
  checkLeft(disk, before, run);
  check(disk.contents().at("ORIG.BIN") == bytes, "extracted bytes differ");
  check(disk.readFile(kVictim) == kTheirWork, "the link was followed");
}

void roundTrip(const std::string& bytes, int pageLength, int reservedLines, uint32_t shuffle) {
  const std::vector<std::string> pages = encodedPages(bytes, pageLength, reservedLines);
  std::vector<std::size_t> order(pages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;

  // Whole pages in order, joined without anything between them, are not cut at all.
  MemoryFileSystem scratch;
  tavrin::fuzz::checkWholePagesUncut(pages, kCapture, 1, tavrin::CaptureFormat::Script, &scratch);
  // With mail between them they extract, and nothing follows the success line.
  extractsTo(asCapture(pages, order), bytes, {});

  // Shuffled, they extract to the same bytes, and the run says they were out of order.
  for (std::size_t i = order.size(); i > 1; --i) {
    shuffle = shuffle * 1103515245u + 12345u;
    std::swap(order[i - 1], order[(shuffle >> 16) % i]);
  }
  const bool inOrder = std::is_sorted(order.begin(), order.end());
  extractsTo(asCapture(pages, order), bytes,
             inOrder ? std::vector<std::string>{}
                     : std::vector<std::string>{"Out of order: read in page order."});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  arbitraryCapture(bytes);
  if (size >= 1) {
    // The largest input a binary script is made of is 24000 bytes.
    const std::string original = bytes.substr(0, 24000);
    const int pageLength = 5 + data[0] % 60;
    const int reservedLines = data[size - 1] % 12;
    const uint32_t shuffle = data[0] | (size > 1 ? data[1] << 8 : 0);
    roundTrip(original, pageLength, reservedLines, shuffle);
  }
  return 0;
}
