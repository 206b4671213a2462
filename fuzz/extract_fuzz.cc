// Script extraction on arbitrary captures, and on captures that the program's own
// encoder made from the fuzz bytes. Whatever a capture holds, the run ends with one of
// its three closing lines, creates at most one file, and creates it in the working
// directory under a name without a directory part; the capture itself is never changed.
// A script the encoder wrote, its pages joined with mail between them, extracts to
// exactly the bytes it was made from, with nothing said after the success line; whole
// pages in order are not cut at all; and the pages shuffled extract to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/page_cutter.h"
#include "common/run_settings.h"
#include "common/text.h"
#include "console/console.h"
#include "console/key_source.h"
#include "encode/script_format.h"
#include "encode/script_writer.h"
#include "extract/script_extractor.h"
#include "fuzz_support.h"
#include "textio/text_files.h"
#include "whole_pages.h"

namespace {

using tavrin::fuzz::check;

constexpr const char* kCapture = "CAPTURE.TXT";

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

int extract(const std::string& capture, tavrin::Console& console) {
  tavrin::RunSettings settings;
  settings.inputName = kCapture;
  settings.markerPosition = markerOf(capture);
  tavrin::TextFiles files;
  return tavrin::extractScript(console, files, settings);
}

void arbitraryCapture(const std::string& capture) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  tavrin::fuzz::writeFile(kCapture, capture);
  tavrin::ScriptedKeys keys;
  tavrin::Console console(25, nullptr, &keys);
  int status = extract(capture, console);
  const std::string screen = screenText(console);
  check(status == 0 || status == 1, "unexpected exit status");
  // After the result line, one row or more for each line of what the page numbers told.
  std::vector<std::string> said;
  {
    tavrin::TextFiles files;
    files.openFile(kCapture, tavrin::OpenMode::Input, 1);
    said = tavrin::reportLines(
        tavrin::cutCapture(console, files, 1, markerOf(capture), tavrin::CaptureFormat::Script)
            .report);
  }
  std::string rows;
  for (std::size_t i = 0; i < said.size(); ++i) {
    rows += said[i];
    if (i + 1 < said.size()) rows.resize((rows.size() + 79) / 80 * 80, ' ');
  }
  check(screen.ends_with(rows), "the lines after the result line differ: " + screen);
  const std::string verdict(
      tavrin::rightTrim(std::string_view(screen).substr(0, screen.size() - rows.size())));
  // A failure while decoding is reported at the cursor, behind the progress bar.
  check(status == 0 ? verdict.ends_with(tavrin::kExtractedSuffix)
                    : verdict.ends_with(tavrin::kBadChecksum) ||
                          verdict.ends_with(tavrin::kErrorReadingScript),
        "unexpected closing line: " + verdict);
  check(!dir.outerTouched(), "a file was created outside the working directory");
  std::vector<std::string> entries = dir.entries();
  check(entries.size() <= 2, "more than one file was created");
  for (const auto& name : entries) {
    check(name.find_first_of("/\\:") == std::string::npos, "a name with a directory part: " + name);
    check(!std::filesystem::is_directory(name), "a directory was created: " + name);
  }
  check(tavrin::fuzz::readFile(kCapture) == capture, "the capture was changed");
  dir.clean();
}

// The page files the encoder writes from bytes, read back in page order.
std::vector<std::string> encodedPages(const std::string& bytes, int pageLength, int reservedLines) {
  tavrin::fuzz::writeFile("ORIG.BIN", bytes);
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
    tavrin::TextFiles files;
    files.openFile("ORIG.BIN", tavrin::OpenMode::Binary, 1);
    tavrin::ScriptWriter writer(console, files, settings);
    tavrin::beginScript(writer);
    tavrin::encodeInput(writer);
    tavrin::writeTrailer(writer);
    pages = writer.pageNumber;
  }
  std::vector<std::string> texts;
  for (int page = 1; page <= pages; ++page) {
    const std::string name = "PG" + std::to_string(page) + ".BAS";
    texts.push_back(tavrin::fuzz::readFile(name));
    std::filesystem::remove(name);
  }
  std::filesystem::remove("ORIG.BIN");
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

// Extracts the capture and checks that it gives bytes back, with the success line alone at
// the start of a row after an empty row, and after it the lines of said, one a row.
void extractsTo(const std::string& capture, const std::string& bytes,
                const std::vector<std::string>& said) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  tavrin::fuzz::writeFile(kCapture, capture);
  tavrin::ScriptedKeys keys;
  tavrin::Console console(25, nullptr, &keys);
  int status = extract(capture, console);
  const std::string verdict = screenText(console);
  check(status == 0, "the encoder's own script did not extract: " + verdict);
  std::string rows = std::string(80, ' ') + "ORIG.BIN" + tavrin::kExtractedSuffix;
  for (const std::string& line : said) rows += std::string(80 - rows.size() % 80, ' ') + line;
  check(verdict.ends_with(rows), "wrong closing lines: " + verdict);
  check(tavrin::fuzz::readFile("ORIG.BIN") == bytes, "extracted bytes differ");
  dir.clean();
}

void roundTrip(const std::string& bytes, int pageLength, int reservedLines, uint32_t shuffle) {
  const std::vector<std::string> pages = encodedPages(bytes, pageLength, reservedLines);
  std::vector<std::size_t> order(pages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;

  // Whole pages in order, joined without anything between them, are not cut at all.
  tavrin::fuzz::checkWholePagesUncut(pages, kCapture, 1, tavrin::CaptureFormat::Script);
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
