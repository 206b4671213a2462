// Turns one input line into the body lines of a page: tabs expanded to fixed tab stops (or
// kept), and a line longer than 65 characters broken into plain, string and comment pieces
// that know BASIC string literals and comments, each of which the filter joins again.
// Lines that a reader or a mail system would take for something else get a protecting
// lead, and lines that would read as a piece get the whole-line ":" (format/line_marks.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/message_format.h"

namespace tavrin {

// Lines longer than this are broken; the cut is made at the last blank in the columns
// kCutWindowFirst to kWrapWidth, or at kWrapWidth when none holds a blank.
inline constexpr std::size_t kWrapWidth = 65;
inline constexpr std::size_t kCutWindowFirst = 40;

// The marks of the pieces stand in format/message_format.h. No piece ends in a blank or "+"
// before kPlainTail, and no cut falls inside a UTF-8 character.

// One output line as three parts, lead + body + tail; body is a view into the text that
// was wrapped, lead and tail are static marks (possibly empty).
struct WrappedLine {
  std::string_view lead;
  std::string_view body;
  std::string_view tail;

  std::size_t size() const { return lead.size() + body.size() + tail.size(); }
  bool empty() const { return size() == 0; }
  std::string text() const;
};

// The tab width that keeps every tab as it is (a tab then counts as one column).
inline constexpr int kKeepTabs = 0;

// Every tab (code 9) becomes 1 to tabWidth blanks, so that the character after it lands
// on the next tab stop (columns 1, 1 + tabWidth, ...). A text without tabs, or any text
// with kKeepTabs, is handed back as it came.
std::string expandTabs(std::string text, int tabWidth);
// The same without a copy: text itself when it holds no tab, otherwise the expanded text,
// built in storage (whose memory is reused from line to line).
std::string_view expandTabs(std::string_view text, int tabWidth, std::string& storage);

// The lines for one expanded, right-trimmed line: zero or more pieces followed by the
// final rest, never none; an empty text gives one empty line. No line is longer than 68
// bytes (a string piece with a protecting lead). The views point into text.
std::vector<WrappedLine> wrapLine(std::string_view text);
// The same into lines, which is cleared first, so that a caller can reuse its storage.
void wrapLine(std::string_view text, std::vector<WrappedLine>& lines);

}  // namespace tavrin
