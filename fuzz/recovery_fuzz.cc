// One page lost or damaged on the way, and rebuilt from the recovery page. The fuzz bytes
// are a binary file (encoded as a binary script) or a text (wrapped into a split message),
// with the page length, the reserved lines, the page that suffers and how from the first
// bytes. The pages and the recovery page, joined into a capture with mail between them,
// lose that page or have one byte of it changed, and the reader must give back what the
// whole capture gives: the file's very bytes, or the text the filter makes of the whole
// capture. A message's captures have their lines right-trimmed, as mail that strips
// trailing blanks delivers them: a rebuilt page is right-trimmed too, and the wrapper's
// trailing-blank mark after a line that ends in "_" would set it apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/page_cutter.h"
#include "common/run_settings.h"
#include "common/tavrin_error.h"
#include "console/console.h"
#include "console/key_source.h"
#include "encode/script_writer.h"
#include "extract/script_extractor.h"
#include "filter/message_filter.h"
#include "format/page_line.h"
#include "format/script_format.h"
#include "fuzz_support.h"
#include "split/message_splitter.h"
#include "support/memory_file_system.h"
#include "textio/file_system.h"

namespace {

using tavrin::fuzz::check;
using tavrin::testing::MemoryFileSystem;

constexpr std::string_view kMail = "\r\n-- \r\nPat\r\n\r\nFrom: Lee\r\nSubject: next\r\n\r\n";

std::string screenText(const tavrin::Console& console) {
  std::string text;
  for (const tavrin::Cell& cell : console.screen().cells) text += static_cast<char>(cell.ch);
  return text;
}

// The page files PREFIX1.EXT, PREFIX2.EXT, ... and PREFIXR.EXT.
std::vector<std::string> pagesOf(MemoryFileSystem& disk, const std::string& prefix,
                                 const std::string& ext) {
  std::vector<std::string> pages;
  for (int n = 1; disk.exists(prefix + std::to_string(n) + ext); ++n) {
    pages.push_back(disk.readFile(prefix + std::to_string(n) + ext));
  }
  pages.push_back(disk.readFile(prefix + "R" + ext));
  return pages;
}

// The pages joined with mail between them; page `lost` (0-based) left out when `lose`, else
// its byte `at` changed to another one.
std::string captureOf(const std::vector<std::string>& pages, std::size_t lost, bool lose,
                      std::size_t at) {
  std::string capture = "From: Pat\r\nSubject: pages\r\n\r\n";
  for (std::size_t n = 0; n < pages.size(); ++n) {
    std::string page = pages[n];
    if (n == lost) {
      if (lose) continue;
      char& c = page[at % page.size()];
      c = c == 'Q' ? 'R' : 'Q';
    }
    capture += page;
    capture += kMail;
  }
  return capture;
}

std::string rightTrimmedLines(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    if (cr) out += '\r';
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

int64_t markerOf(const std::string& capture, bool script) {
  const std::size_t at = capture.find(script ? tavrin::scriptMarker() : "'>>> Start of page");
  if (at == std::string::npos) return script ? tavrin::kNoScriptMarker : 0;
  return static_cast<int64_t>(at) + 1;
}

bool startsAPage(const std::string& capture, bool script) {
  std::size_t at = 0;
  while (at < capture.size()) {
    std::size_t end = capture.find('\n', at);
    if (end == std::string::npos) end = capture.size();
    const tavrin::PageLine line =
        tavrin::classifyPageLine(std::string_view(capture).substr(at, end - at));
    if (script && line.kind == tavrin::PageLineKind::ScriptMarker) return true;
    if (line.page >= 1 && line.kind == (script ? tavrin::PageLineKind::ScriptStart
                                               : tavrin::PageLineKind::MessageStart)) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

struct Read {
  std::string result;  // the rebuilt file or the filtered text
  std::string screen;
  int status = -1;
};

Read readCapture(const std::string& capture, bool script) {
  MemoryFileSystem disk;
  disk.writeFile("CAPTURE.TXT", capture);
  tavrin::RunSettings settings;
  settings.inputName = "CAPTURE.TXT";
  settings.defaultPrefix = "CAPTUR";
  settings.markerPosition = markerOf(capture, script);
  tavrin::ScriptedKeys keys("\r");
  tavrin::Console console(25, nullptr, &keys);
  Read read;
  {
    try {
      read.status = script ? tavrin::extractScript(console, disk, settings)
                           : tavrin::filterMessage(console, disk, settings);
    } catch (const tavrin::TavrinError& e) {
      tavrin::fuzz::fail("the reader failed: " + e.reportLine());
    }
  }
  read.result = disk.readFile(script ? "ORIG.BIN" : "CAPTUR.OUT");
  read.screen = screenText(console);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const bool script = data[0] & 1;
  const int pageLength = 5 + data[0] / 2 % 24;
  const int reservedLines = data[1] % (pageLength + 2);
  const std::size_t victim = data[2];
  const bool lose = data[3] & 1;
  const std::size_t at = static_cast<std::size_t>(data[4]) << 8 | data[5];
  std::string input(reinterpret_cast<const char*>(data) + 6, size - 6);
  if (input.empty()) return 0;
  if (script && input.size() > 24000) input.resize(24000);

  MemoryFileSystem disk;
  disk.writeFile("ORIG.BIN", input);
  tavrin::RunSettings settings;
  settings.inputName = settings.baseName = "ORIG.BIN";
  settings.prefix = "PG";
  settings.pageLength = pageLength;
  settings.reservedLines = reservedLines;
  settings.inputLength = static_cast<int64_t>(input.size());
  settings.answers.recovery = true;
  tavrin::ScriptedKeys keys;
  tavrin::Console console(25, nullptr, &keys);
  {
    try {
      if (script) {
        tavrin::ScriptWriter writer(console, disk, settings);
        tavrin::beginScript(writer);
        tavrin::encodeInput(writer);
        tavrin::writeTrailer(writer);
      } else {
        tavrin::splitMessage(console, disk, settings);
      }
    } catch (const tavrin::TavrinError&) {
      return 0;  // a text line too long to wrap: no pages to read
    }
  }
  const std::vector<std::string> pages = pagesOf(disk, "PG", script ? ".BAS" : ".TV");
  const std::size_t count = pages.size() - 1;  // the recovery page last
  const std::size_t lost = victim % count;
  // A posting of one page that is lost leaves no page to find: the recovery page alone is
  // no capture.
  if (count == 1 && lose) return 0;

  std::vector<std::string> whole(pages.begin(), pages.end() - 1);
  const Read expected =
      script ? Read{input, "", 0}
             : readCapture(rightTrimmedLines(captureOf(whole, count, true, 0)), false);
  std::string capture = captureOf(pages, lost, lose, at);
  if (!script) capture = rightTrimmedLines(capture);
  // A capture whose damage took away every line that starts a page holds no page to read
  // (the program would take a script's for a file to encode).
  if (!startsAPage(capture, script)) return 0;
  const Read got = readCapture(capture, script);
  if (std::getenv("RECOVERY_FUZZ_DUMP") != nullptr) {
    tavrin::fuzz::writeFile("got.txt", got.result);
    tavrin::fuzz::writeFile("expected.txt", expected.result);
    tavrin::fuzz::writeFile("capture.txt", capture);
  }
  check(got.status == expected.status, "the status differs from the whole capture's");
  check(got.result == expected.result, "the result differs from the whole capture's");
  if (lose) {
    check(got.screen.find("Rebuilt: page " + std::to_string(lost + 1) + ", from the") !=
              std::string::npos,
          "the lost page is not said to be rebuilt");
  }
  return 0;
}
