// Message filtering of arbitrary captures. Whatever a capture holds, the run either
// completes or fails with the one failure the data can cause (a line longer than a line
// may be, read or joined), writes nothing but its output file, and never changes the
// capture. The output ends its lines in LF alone or in CR LF throughout, and is (line
// ends aside) the output for the capture's twin from its page marker on: the lines a
// reference reader finds there (CR LF, CR, LF; NUL bytes dropped; Ctrl-Z only as the
// closing end mark) written again with CR LF. The same bytes as a text, wrapped by
// the program's own splitter, give pages that are not cut when whole and in order, and
// that give the same text shuffled as in order. A line over 1 MiB put right after a
// continuation line changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "capture/page_cutter.h"
#include "common/run_settings.h"
#include "common/tavrin_error.h"
#include "common/text.h"
#include "console/console.h"
#include "console/key_source.h"
#include "filter/message_filter.h"
#include "format/message_format.h"
#include "fuzz_support.h"
#include "split/message_splitter.h"
#include "support/reference_lines.h"
#include "textio/file_system.h"
#include "whole_pages.h"

namespace {

using tavrin::fuzz::check;

constexpr const char* kCapture = "CAPTURE.TXT";

std::string lfOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The screen as one text, rows of 80 cells one after the other, trailing blanks removed.
std::string screenText(const tavrin::Console& console) {
  std::string text;
  for (const tavrin::Cell& cell : console.screen().cells) text += static_cast<char>(cell.ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct Filtered {
  std::string text;     // the output written
  std::string failure;  // the failure the run ended with, if any
  std::string screen;
  int status = 0;
};

// Filters the capture, read from its first page marker, into CAPTUR.OUT.
Filtered filterOnce(const std::string& capture) {
  tavrin::fuzz::writeFile(kCapture, capture);
  tavrin::RunSettings settings;
  settings.inputName = kCapture;
  settings.defaultPrefix = "CAPTUR";
  std::size_t marker = capture.find(tavrin::kPageMarker);
  settings.markerPosition = marker == std::string::npos ? 1 : static_cast<int64_t>(marker) + 1;
  tavrin::ScriptedKeys keys("\r");  // the default output name
  tavrin::Console console(25, nullptr, &keys);
  Filtered out;
  {
    auto fs = tavrin::makePosixFileSystem();
    try {
      out.status = tavrin::filterMessage(console, *fs, settings);
    } catch (const tavrin::TavrinError& e) {
      out.failure = e.message();
    }
  }
  out.text = tavrin::fuzz::readFile("CAPTUR.OUT");
  out.screen = screenText(console);
  return out;
}

// The fuzz bytes as a text, wrapped by the program's own splitter: whole pages in order
// are not cut at all and tell nothing, and the pages shuffled, with mail between them,
// give the same text as in order, the run saying only that they were out of order.
void wrappedPages(const std::string& text, int pageLength, int reservedLines, uint32_t shuffle) {
  // A text line that reads as a page marker, a continuation line or the closing banner
  // starts or ends pages of its own, and shuffling then changes what the pages hold.
  // NUL bytes count as not there.
  std::string read = text;
  std::erase(read, '\0');
  if (read.find("'>>>") != std::string::npos ||
      read.find(tavrin::kClosingBannerMark) != std::string::npos) {
    return;
  }
  auto& dir = tavrin::fuzz::ScratchDir::get();
  tavrin::fuzz::writeFile("TEXT.TXT", text);
  tavrin::RunSettings wrap;
  wrap.inputName = wrap.baseName = "TEXT.TXT";
  wrap.prefix = "RT";
  wrap.tabWidth = 4;
  wrap.pageLength = pageLength;
  wrap.reservedLines = reservedLines;
  {
    tavrin::ScriptedKeys keys;
    tavrin::Console console(25, nullptr, &keys);
    auto fs = tavrin::makePosixFileSystem();
    try {
      tavrin::splitMessage(console, *fs, wrap);
    } catch (const tavrin::TavrinError&) {
      dir.clean();  // a text the wrapper refuses (a line too long) has no pages
      return;
    }
  }
  std::vector<std::string> pages;
  for (int n = 1; std::filesystem::exists("RT" + std::to_string(n) + ".TV"); ++n) {
    pages.push_back(tavrin::fuzz::readFile("RT" + std::to_string(n) + ".TV"));
  }
  dir.clean();
  if (pages.empty()) return;

  const int64_t marker = static_cast<int64_t>(pages[0].find(tavrin::kPageMarker)) + 1;
  tavrin::fuzz::checkWholePagesUncut(pages, kCapture, marker, tavrin::CaptureFormat::Message);
  dir.clean();

  std::vector<std::size_t> order(pages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto asCapture = [&] {
    std::string capture = "From someone\r\nSubject: text\r\n\r\n";
    for (std::size_t n : order) capture += pages[n] + "-- \r\n'a signature\r\n\r\n";
    return capture;
  };
  const Filtered inOrder = filterOnce(asCapture());
  dir.clean();
  check(inOrder.failure.empty() || inOrder.failure == tavrin::kIllegalFunctionCall ||
            inOrder.failure.starts_with(tavrin::kLineTooLong),
        "the wrapper's own pages failed with: " + inOrder.failure);
  if (inOrder.failure.empty()) {
    check(inOrder.status == 0 && inOrder.screen.ends_with(tavrin::rightTrim(tavrin::kCompleteText)),
          "whole pages in order were reported on: " + inOrder.screen);
  }

  for (std::size_t i = order.size(); i > 1; --i) {
    shuffle = shuffle * 1103515245u + 12345u;
    std::swap(order[i - 1], order[(shuffle >> 16) % i]);
  }
  const Filtered shuffled = filterOnce(asCapture());
  dir.clean();
  check(shuffled.failure == inOrder.failure,
        "shuffled pages failed otherwise: " + shuffled.failure);
  check(shuffled.text == inOrder.text, "shuffled pages gave another text");
  if (shuffled.failure.empty() && !std::is_sorted(order.begin(), order.end())) {
    check(shuffled.status == 0 && shuffled.screen.ends_with("Out of order: read in page order."),
          "shuffled pages were not reported as out of order: " + shuffled.screen);
  }
}

// Where the line after the first continuation line begins, reading from the page marker
// on as the filter does (lines by CR LF, CR and LF; the capture holds no NUL or Ctrl-Z),
// or npos when no continuation line there has a line end.
std::size_t afterFirstContinuationLine(const std::string& capture) {
  const std::size_t marker = capture.find(tavrin::kPageMarker);
  for (std::size_t start = marker == std::string::npos ? 0 : marker; start < capture.size();) {
    const std::size_t end = capture.find_first_of("\r\n", start);
    if (end == std::string::npos) break;
    std::size_t next = end + 1;
    if (capture[end] == '\r' && next < capture.size() && capture[next] == '\n') ++next;
    const std::string_view line = std::string_view(capture).substr(start, end - start);
    if (tavrin::rightTrim(line).starts_with(tavrin::kContinuationMarker)) return next;
    start = next;
  }
  return std::string::npos;
}

// A line longer than a line may be, right after a continuation line, stands where the
// filter skips: it is passed over, and the run ends as it did without it.
void longLineAfterContinuation(const std::string& capture, const Filtered& run) {
  if (capture.find_first_of(std::string("\0\x1A", 2)) != std::string::npos) return;
  const std::size_t at = afterFirstContinuationLine(capture);
  if (at == std::string::npos) return;
  std::string longer = capture;
  longer.insert(at, std::string(tavrin::kMaxLineLength + 1, 'h') + "\r\n");
  const Filtered withLong = filterOnce(longer);
  tavrin::fuzz::ScratchDir::get().clean();
  // A failure of the run names a line one further on.
  check(run.failure.empty() ? withLong.failure.empty()
                            : withLong.failure.starts_with(tavrin::kLineTooLong),
        "a long line between pages failed: " + withLong.failure);
  check(withLong.status == run.status && withLong.text == run.text,
        "a long line between pages changed the output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  const std::string capture(reinterpret_cast<const char*>(data), size);
  const Filtered run = filterOnce(capture);
  const std::string& failure = run.failure;
  check(failure.empty() || failure.starts_with(tavrin::kLineTooLong),
        "filtering failed with: " + failure);
  check(!dir.outerTouched(), "a file was created outside the working directory");
  check(dir.entries() == std::vector<std::string>{"CAPTUR.OUT", kCapture},
        "files other than the output were created");
  check(tavrin::fuzz::readFile(kCapture) == capture, "the capture was changed");
  dir.clean();

  // Lines end alike throughout: no CR in an LF output, none without its LF in a CR LF one.
  const std::string& out = run.text;
  const bool crlfOutput = out.find('\r') != std::string::npos;
  for (std::size_t i = 0; crlfOutput && i < out.size(); ++i) {
    if (out[i] == '\n') check(i > 0 && out[i - 1] == '\r', "a LF alone in a CR LF output");
    if (out[i] == '\r') check(i + 1 < out.size() && out[i + 1] == '\n', "a CR alone in the output");
  }
  // The twin is read from its first page marker, which must be the capture's own: a
  // marker that NUL bytes interrupt is no marker to the search, but one in the twin.
  const std::size_t marker = capture.find(tavrin::kPageMarker);
  std::string withoutNuls = capture;
  std::erase(withoutNuls, '\0');
  const std::size_t nulsBefore =
      marker == std::string::npos ? 0 : std::count(capture.begin(), capture.begin() + marker, '\0');
  // A marker inside a line (a quoted copy) gives way to a copy of its page that begins a
  // line further on (after a Ctrl-Z too, which a page line may begin with), which the twin,
  // read from the marker, would not know of.
  const std::size_t inTwin = marker - nulsBefore;
  const bool inLine = marker != std::string::npos && inTwin > 0 &&
                      withoutNuls[inTwin - 1] != '\n' && withoutNuls[inTwin - 1] != '\r';
  bool copyBeginsALine = false;
  for (const char* lead : {"\n", "\r", "\n\x1a", "\r\x1a"}) {
    copyBeginsALine = copyBeginsALine || withoutNuls.find(lead + std::string(tavrin::kPageMarker),
                                                          inTwin) != std::string::npos;
  }
  if (marker != std::string::npos && withoutNuls.find(tavrin::kPageMarker) == inTwin &&
      !(inLine && copyBeginsALine)) {
    const Filtered twin = filterOnce(tavrin::testing::referenceTwin(capture.substr(marker)));
    dir.clean();
    check(twin.failure == failure, "the twin failed otherwise: " + twin.failure);
    check(lfOnly(twin.text) == lfOnly(out), "the twin's output differs");
  }

  longLineAfterContinuation(capture, run);

  if (size >= 2) {
    const int pageLength = 5 + data[0] % 40;
    const int reservedLines = data[size - 1] % 8;
    wrappedPages(capture, pageLength, reservedLines, data[0] | (data[1] << 8));
  }
  return 0;
}
