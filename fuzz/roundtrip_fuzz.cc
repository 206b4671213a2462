// Wrap then filter on any text: the fuzz bytes after the first three are the text itself,
// and the first three choose the page length, the reserved lines and the capture's line
// ends (CR LF or LF alone). Tabs are kept. The pages are joined into a capture with mail
// text between them, and the filter must give the text back line for line, apart from what
// the split format does not carry: trailing blanks, NUL bytes, a closing Ctrl-Z, a missing
// last line end and the kind of line end. No page line may pass 70 bytes or end in a blank
// other than the continuation line's.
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
#include "split/line_wrapper.h"
#include "split/message_splitter.h"
#include "support/reference_lines.h"
#include "textio/file_system.h"

namespace {

using tavrin::fuzz::check;

std::string joined(const std::vector<std::string>& lines, const char* end) {
  std::string out;
  for (const auto& line : lines) out += line + end;
  return out;
}

// The lines as the round trip keeps them.
std::vector<std::string> keptLines(const std::string& bytes) {
  std::vector<std::string> lines = tavrin::testing::referenceLines(bytes);
  for (std::string& line : lines) line.resize(line.find_last_not_of(' ') + 1);
  return lines;
}

void checkPageLines(const std::string& page) {
  for (std::size_t at = 0; at < page.size();) {
    const std::size_t end = page.find("\r\n", at);
    check(end != std::string::npos, "a page line without CR LF");
    const std::string_view line(page.data() + at, end - at);
    check(line.size() <= 70, "a page line over 70 bytes");
    check(line.empty() || line.back() != ' ' || line.starts_with("'>>> Continued on page"),
          "a page line that ends in a blank");
    at = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  if (size < 4) return 0;
  const int pageLength = 5 + data[0] % 60;
  const int reservedLines = data[1] % (pageLength + 2);
  const bool lf = data[2] & 1;
  const char* end = lf ? "\n" : "\r\n";
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::vector<std::string> kept = keptLines(text);
  if (kept.empty()) return 0;  // nothing to wrap: no line at all
  tavrin::fuzz::writeFile("TEXT.TXT", text);

  tavrin::ScriptedKeys keys("\r");
  tavrin::Console console(25, nullptr, &keys);
  {
    tavrin::RunSettings wrap;
    wrap.inputName = "TEXT.TXT";
    wrap.prefix = "RT";
    wrap.tabWidth = tavrin::kKeepTabs;
    wrap.pageLength = pageLength;
    wrap.reservedLines = reservedLines;
    auto fs = tavrin::makePosixFileSystem();
    try {
      tavrin::splitMessage(console, *fs, wrap);
    } catch (const tavrin::TavrinError&) {
      dir.clean();  // a line past 1 MiB: no text for this round trip
      return 0;
    }
  }

  // Mail between the pages: headers, a signature, a stray Ctrl-Z, a line ending in "_".
  const std::vector<std::string> mail = {
      "From: pat@example.org", "Subject: part_", "X-Note: \x1A", "", "-- ", "Pat"};
  std::string capture = joined(mail, end);
  for (int page = 1;; ++page) {
    const std::string name = "RT" + std::to_string(page) + ".TV";
    std::string bytes = tavrin::fuzz::readFile(name);
    if (bytes.empty()) break;
    checkPageLines(bytes);
    if (lf) std::erase(bytes, '\r');
    capture += bytes + joined(mail, end);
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
  const std::string out = tavrin::fuzz::readFile("CAPTUR.OUT");
  check(out == joined(kept, end), "the filtered text differs from the wrapped one");
  dir.clean();
  return 0;
}
