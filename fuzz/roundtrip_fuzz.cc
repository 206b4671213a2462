// Wrap then filter on texts that the split format carries whole: printable lines without
// tabs, trailing blanks, empty lines, apostrophes, "REM " or two blanks in a row, and
// without a "+" except in a "+_" that ends a line; lines that end in "_" and double
// quotes are among them. The fuzz bytes spell the text, the page length, the reserved
// lines and the line ends (CR LF or LF alone, for the text and the capture alike); the
// pages are joined into a capture with mail text between them, and the filter must give
// the text back exactly, in the text's own line ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "common/tavrin_error.h"
#include "console/console.h"
#include "console/key_source.h"
#include "filter/message_filter.h"
#include "fuzz_support.h"
#include "split/message_splitter.h"
#include "textio/file_system.h"

namespace {

using tavrin::fuzz::check;

// What a byte of the text adds. Letters leave out "r" and "R", so "REM " never appears.
constexpr char kChars[] =
    "abcdefghijklmnopqstuvwxyzABCDEFGHIJKLMNOPQSTUVWXYZ0123456789 ,.;:!?()-=*/<>&%$#@[]{}|~^\"_";
constexpr std::size_t kCharCount = sizeof(kChars) - 1;

// Bytes past the characters end the line, plainly, with "_" or with "+_".
std::vector<std::string> textFrom(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  auto endLine = [&](const char* tail) {
    line += tail;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t code = data[i] % (kCharCount + 6);
    if (code < kCharCount) {
      const char c = kChars[code];
      if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
      line += c;
    } else if (code < kCharCount + 3) {
      endLine("");
    } else if (code < kCharCount + 5) {
      endLine("_");
    } else {
      endLine("+_");
    }
  }
  endLine("");
  return lines;
}

std::string joined(const std::vector<std::string>& lines, const char* end) {
  std::string out;
  for (const auto& line : lines) out += line + end;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  if (size < 3) return 0;
  const int pageLength = 5 + data[0] % 60;
  const int reservedLines = data[1] % (pageLength + 2);
  const bool lf = data[2] & 1;
  const char* end = lf ? "\n" : "\r\n";
  const std::vector<std::string> text = textFrom(data + 3, size - 3);
  if (text.empty()) return 0;
  tavrin::fuzz::writeFile("TEXT.TXT", joined(text, end));

  tavrin::ScriptedKeys keys("\r");
  tavrin::Console console(25, nullptr, &keys);
  {
    tavrin::RunSettings wrap;
    wrap.inputName = "TEXT.TXT";
    wrap.prefix = "RT";
    wrap.tabWidth = 4;
    wrap.pageLength = pageLength;
    wrap.reservedLines = reservedLines;
    auto fs = tavrin::makePosixFileSystem();
    tavrin::splitMessage(console, *fs, wrap);
  }

  // Mail between the pages: headers, a signature, a stray Ctrl-Z, a line ending in "_".
  const std::vector<std::string> mail = {
      "From: pat@example.org", "Subject: part_", "X-Note: \x1A", "", "-- ", "Pat"};
  std::string capture = joined(mail, end);
  for (int page = 1;; ++page) {
    const std::string name = "RT" + std::to_string(page) + ".TV";
    const std::string bytes = tavrin::fuzz::readFile(name);
    if (bytes.empty()) break;
    std::string pageBytes = bytes;
    if (lf) std::erase(pageBytes, '\r');
    capture += pageBytes + joined(mail, end);
  }
  tavrin::fuzz::writeFile("CAPTURE.TXT", capture);

  tavrin::RunSettings filter;
  filter.inputName = "CAPTURE.TXT";
  filter.defaultPrefix = "CAPTUR";
  filter.markerPosition = static_cast<int64_t>(capture.find("'>>> Start of page 1.")) + 1;
  std::string failure;
  {
    tavrin::ScriptedKeys answer("\r");
    tavrin::Console filterConsole(25, nullptr, &answer);
    auto fs = tavrin::makePosixFileSystem();
    try {
      tavrin::filterMessage(filterConsole, *fs, filter);
    } catch (const tavrin::TavrinError& e) {
      failure = e.reportLine();
    }
  }
  check(failure.empty(), "filtering failed: " + failure);
  // The text, and the empty line that stands before the closing banner.
  check(tavrin::fuzz::readFile("CAPTUR.OUT") == joined(text, end) + end,
        "the filtered text differs from the wrapped one");
  dir.clean();
  return 0;
}
