// Tab expansion and line breaking of arbitrary lines, and the message wrapper on
// arbitrary texts. Expansion must agree with a plain column-counting reference; every
// line that breaking returns is at most 68 bytes and ends in no blank, each piece's mark
// matches what the next line begins with, no piece ends in a blank or "+" before its "_",
// and the pieces without their marks give the line back. A text (first byte odd) is
// wrapped as a file: its pages must equal those of its twin, the lines a reference reader
// finds in it (CR LF, CR, LF; NUL bytes dropped; Ctrl-Z only as the closing end mark)
// written again with CR LF, and must hold its last line; a line past 1 MiB, read or
// expanded, must end the run with "Line too long (line 1)" and leave no page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "common/tavrin_error.h"
#include "common/text.h"
#include "console/console.h"
#include "console/key_source.h"
#include "format/line_marks.h"
#include "fuzz_support.h"
#include "split/line_wrapper.h"
#include "split/message_splitter.h"
#include "support/reference_lines.h"
#include "textio/file_system.h"
#include "textio/line_reader.h"

namespace {

using tavrin::fuzz::check;

std::string referenceExpand(const std::string& text, int width) {
  std::string out;
  for (char c : text) {
    if (c != '\t') {
      out += c;
      continue;
    }
    do out += ' ';
    while (out.size() % static_cast<std::size_t>(width) != 0);
  }
  return out;
}

// Wraps TEXT.TXT into pages of prefix P; returns the failure's report line, "" for none.
std::string wrapFile(int pageLength, int reservedLines, int tabWidth) {
  tavrin::RunSettings settings;
  settings.inputName = "TEXT.TXT";
  settings.prefix = "P";
  settings.tabWidth = tabWidth;
  settings.pageLength = pageLength;
  settings.reservedLines = reservedLines;
  tavrin::ScriptedKeys keys;
  tavrin::Console console(25, nullptr, &keys);
  auto fs = tavrin::makePosixFileSystem();
  try {
    tavrin::splitMessage(console, *fs, settings);
  } catch (const tavrin::TavrinError& e) {
    return e.reportLine();
  }
  return "";
}

std::string pagesWritten() {
  std::string all;
  for (int page = 1;; ++page) {
    const std::string bytes = tavrin::fuzz::readFile("P" + std::to_string(page) + ".TV");
    if (bytes.empty()) return all;
    all += "[page " + std::to_string(page) + "]" + bytes;
  }
}

void checkText(const uint8_t* data, std::size_t size) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  if (size < 4) return;
  const int pageLength = 5 + data[0] % 40;
  const int reservedLines = data[1] % (pageLength + 2);
  const int tabWidth = 1 + data[2] % 9;
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  // Shapes from 240 on make the first line a few bytes short of 1 MiB before the fuzz
  // bytes go on with it.
  if (data[3] >= 240) text = std::string(tavrin::kMaxLineLength - (data[3] - 240), 'L') + text;

  const std::vector<std::string> lines = tavrin::testing::referenceLines(text);
  bool tooLong = false;
  for (const std::string& line : lines) {
    tooLong = tooLong || line.size() > tavrin::kMaxLineLength ||
              referenceExpand(line, tabWidth).size() > tavrin::kMaxLineLength;
  }
  tavrin::fuzz::writeFile("TEXT.TXT", text);
  const std::string failure = wrapFile(pageLength, reservedLines, tabWidth);
  if (tooLong) {
    // Only the first line can be that long: the fuzz bytes alone are far shorter.
    check(failure == "Line too long (line 1) while reading TEXT.TXT",
          "a line past 1 MiB gave: " + failure);
    check(dir.entries() == std::vector<std::string>{"TEXT.TXT"}, "pages were left");
    dir.clean();
    return;
  }
  check(failure.empty(), "wrapping failed: " + failure);
  const std::string pages = pagesWritten();

  // The last line that holds more than blanks is on a page: the first 3 characters of its
  // expanded form, which a cut never parts.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    std::string expanded = referenceExpand(*line, tabWidth);
    const std::string_view kept = tavrin::rightTrim(expanded);
    if (kept.empty()) continue;
    check(pages.find(kept.substr(0, std::min<std::size_t>(kept.size(), 3))) != std::string::npos,
          "the text's last line is missing from the pages");
    break;
  }

  std::string twin;
  for (const std::string& line : lines) twin += line + "\r\n";
  dir.clean();
  tavrin::fuzz::writeFile("TEXT.TXT", twin);
  check(wrapFile(pageLength, reservedLines, tabWidth).empty(), "wrapping the twin failed");
  check(pagesWritten() == pages, "the pages differ from those of the CR LF twin");
  dir.clean();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    checkText(data + 1, size - 1);
    return 0;
  }
  const int tabWidth = 1 + data[0] % 9;
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string fullyExpanded = tavrin::expandTabs(line, tabWidth);
  check(fullyExpanded == referenceExpand(line, tabWidth), "tab expansion differs");
  // The wrapper breaks lines as the splitter hands them over: right-trimmed.
  const std::string expanded(tavrin::rightTrim(fullyExpanded));

  const std::vector<tavrin::WrappedLine> pieces = tavrin::wrapLine(expanded);
  check(!pieces.empty(), "no lines returned");
  std::string rejoined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const tavrin::WrappedLine& p = pieces[i];
    const bool last = i + 1 == pieces.size();
    const std::string text = p.text();
    check(text.size() <= 68,
          "line " + std::to_string(i + 1) + " is " + std::to_string(text.size()) + " long");
    check(text.empty() || text.back() != ' ', "a line that ends in a blank");
    // The lead without the protecting lead: the mark that the cut before put there.
    std::string_view mark = p.lead;
    if (mark.starts_with(tavrin::kProtectingLeadText)) mark.remove_prefix(1);
    if (!last) {
      // The mark on a piece and the lead of the line after it belong together.
      std::string_view next = pieces[i + 1].lead;
      if (next.starts_with(tavrin::kProtectingLeadText)) next.remove_prefix(1);
      if (p.tail == tavrin::kPlainTail) {
        check(next.empty() || next == "'", "a plain or comment piece followed by a quote");
        check(p.body.empty() || (p.body.back() != ' ' && p.body.back() != '+'),
              "a piece that ends in a blank or + before its mark");
      } else {
        check(p.tail == tavrin::kStringTail && next == "\"",
              "a string piece not followed by a quote");
      }
      // The piece keeps the c - 1 characters before its cut column c (at most 65) of its
      // pass, the mark that began the pass included.
      const std::size_t kept = mark.size() + p.body.size();
      check(kept >= 1 && kept <= 64, "cut outside the window");
    } else {
      check(p.tail.empty() || p.tail == ":", "the rest carries a piece mark");
      check(mark.size() + p.body.size() <= 65, "a rest longer than 65");
    }
    // The lead of the first line is part of the text; the leads of later lines are marks.
    if (i == 0) check(mark.empty(), "the first line has a lead");
    rejoined.append(p.body);
  }
  check(rejoined == expanded, "the pieces do not give the line back");
  return 0;
}
