// Script extraction on arbitrary captures, and on captures that the program's own
// encoder made from the fuzz bytes. Whatever a capture holds, the run ends with one of
// its three closing lines, creates at most one file, and creates it in the working
// directory under a name without a directory part; the capture itself is never changed.
// A script the encoder wrote, its pages joined with mail between them, extracts to
// exactly the bytes it was made from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "console/console.h"
#include "console/key_source.h"
#include "encode/script_format.h"
#include "encode/script_writer.h"
#include "extract/script_extractor.h"
#include "fuzz_support.h"
#include "textio/text_files.h"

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

int extract(const std::string& capture, tavrin::Console& console) {
  tavrin::RunSettings settings;
  settings.inputName = kCapture;
  std::size_t marker = capture.find(tavrin::scriptMarker());
  settings.markerPosition = marker == std::string::npos ? 1 : static_cast<int64_t>(marker) + 1;
  tavrin::TextFiles files;
  return tavrin::extractScript(console, files, settings);
}

void arbitraryCapture(const std::string& capture) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  tavrin::fuzz::writeFile(kCapture, capture);
  tavrin::ScriptedKeys keys;
  tavrin::Console console(25, nullptr, &keys);
  int status = extract(capture, console);
  const std::string verdict = screenText(console);
  check(status == 0 || status == 1, "unexpected exit status");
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

// Pages written by the encoder from bytes, joined into one capture with a mail header
// before the first page and mail between every two pages.
std::string encodedCapture(const std::string& bytes, int pageLength, int reservedLines) {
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
  std::string capture = "From: someone\r\nSubject: the script\r\n\r\n";
  for (int page = 1; page <= pages; ++page) {
    const std::string name = "PG" + std::to_string(page) + ".BAS";
    capture += tavrin::fuzz::readFile(name);
    capture += "\r\n-- \r\nGreetings, and a line that starts with G\r\nN=1 Bad\r\n\r\n";
    std::filesystem::remove(name);
  }
  std::filesystem::remove("ORIG.BIN");
  return capture;
}

void roundTrip(const std::string& bytes, int pageLength, int reservedLines) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  const std::string capture = encodedCapture(bytes, pageLength, reservedLines);
  tavrin::fuzz::writeFile(kCapture, capture);
  tavrin::ScriptedKeys keys;
  tavrin::Console console(25, nullptr, &keys);
  int status = extract(capture, console);
  const std::string verdict = screenText(console);
  check(status == 0, "the encoder's own script did not extract: " + verdict);
  // The success line stands alone at the start of a row, after an empty row.
  check(verdict.ends_with(std::string(80, ' ') + "ORIG.BIN" + tavrin::kExtractedSuffix),
        "wrong closing line: " + verdict);
  check(tavrin::fuzz::readFile("ORIG.BIN") == bytes, "extracted bytes differ");
  dir.clean();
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
    roundTrip(original, pageLength, reservedLines);
  }
  return 0;
}
