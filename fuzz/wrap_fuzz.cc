// Tab expansion and line breaking of arbitrary lines. Expansion must agree with a plain
// column-counting reference; every piece that breaking returns is at most 67 characters
// (only a rest that begins with an apostrophe may be longer), each piece's mark matches
// what the next line begins with, and the pieces without their marks give the line back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/tavrin_error.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "split/line_wrapper.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int tabWidth = 1 + data[0] % 9;
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string want = referenceExpand(line, tabWidth);
  std::string expanded;
  try {
    expanded = tavrin::expandTabs(line, tabWidth);
  } catch (const tavrin::TavrinError& e) {
    check(e.message() == std::string(tavrin::kIllegalFunctionCall),
          "expansion failed: " + e.message());
    check(want.size() > tavrin::kMaxTextLength, "expansion refused a text that fits");
    return 0;
  }
  check(expanded == want, "tab expansion differs");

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
