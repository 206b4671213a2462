// Tab expansion and line breaking of arbitrary lines, and the message wrapper on
// arbitrary texts. Expansion must agree with a plain column-counting reference; every
// piece that breaking returns is at most 67 characters (only a rest that begins with an
// apostrophe may be longer), each piece's mark matches what the next line begins with,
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

  // The last line that holds more than blanks is on a page: the first 39 characters of
  // its expanded form, which a cut never parts.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    std::string expanded = referenceExpand(*line, tabWidth);
    const std::string_view kept = tavrin::rightTrim(expanded);
    if (kept.empty()) continue;
    check(pages.find(kept.substr(0, std::min<std::size_t>(kept.size(), 39))) != std::string::npos,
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

  const std::string expanded = tavrin::expandTabs(line, tabWidth);
  check(expanded == referenceExpand(line, tabWidth), "tab expansion differs");

  const std::vector<tavrin::WrappedLine> pieces = tavrin::wrapLine(expanded);
  check(!pieces.empty(), "no lines returned");
  std::string rejoined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const tavrin::WrappedLine& p = pieces[i];
    const bool last = i + 1 == pieces.size();
    const std::string text = p.text();
    check(text.size() <= 67 || (last && text.front() == '\''),
          "line " + std::to_string(i + 1) + " is " + std::to_string(text.size()) + " long");
    if (!last) {
      // The mark on a piece and the lead of the line after it belong together.
      const std::string_view next = pieces[i + 1].lead;
      if (p.tail == tavrin::kPlainTail) {
        check(next.empty(), "a plain piece followed by a lead");
        check(text.size() <= 65, "a plain piece longer than 65");
      } else if (p.tail == tavrin::kStringTail) {
        check(next == "\"", "a string piece not followed by a quote");
      } else {
        check(p.tail.empty() && next == "'", "a comment piece not followed by an apostrophe");
        check(text.size() <= 64, "a comment piece longer than 64");
      }
      // The piece keeps the c - 1 characters before the cut column c (40 to 65) of its
      // pass, the mark that began the pass included.
      const std::size_t kept = p.lead.size() + p.body.size();
      check(kept >= 39 && kept <= 64, "cut outside the window");
    } else {
      check(p.tail.empty(), "the rest carries a mark");
      check(text.size() <= 65 || text.front() == '\'', "a long rest that is not a comment");
    }
    // The lead of the first line is part of the text; the leads of later lines are marks.
    if (i == 0) check(p.lead.empty(), "the first line has a lead");
    rejoined.append(p.body);
  }
  check(rejoined == expanded, "the pieces do not give the line back");
  return 0;
}
