// The message filter: rejoins a split message whose pages were posted and captured into
// one text file, with other text between them, into one text file. Page marker and
// continuation lines go, with their empty lines and whatever lies between the pages, and
// the lines the wrapper broke into pieces are joined again.
#pragma once

#include <string>
#include <string_view>

#include "capture/page_lines.h"
#include "capture/read_outcome.h"
#include "common/run_settings.h"
#include "console/console.h"
#include "format/page_line.h"
#include "textio/line_reader.h"
#include "textio/text_writer.h"

namespace tavrin {

inline constexpr const char* kOutputNameSuffix = ".OUT";
inline constexpr const char* kWorkingText = "Working...";
// Six blanks after the word cover "Working..." and the spinner.
inline constexpr const char* kCompleteText = "Complete!      ";
inline constexpr int kOutputNameWidth = 6;
inline constexpr int kFilterSpinnerColumn = 12;

// The working state of one filtering run.
struct MessageFilter {
  bool skipping = false;   // from a continuation line or the closing banner to the next page
  std::string carry;       // first part of a broken line, waiting for the rest
  std::string carryMark;   // the piece mark taken off the carry ("_" or the 3-byte string mark)
  bool dropFirst = false;  // the next joined line loses its first character
  bool dropApostrophe = false;   // the next joined line loses an apostrophe that begins it
  bool afterPageMarker = false;  // the line just read was a page marker line
  bool emptyLineHeld = false;    // an empty line given last waits to be written
  // A line that ends in "_" and one blank is whole (the older pages' mark); not in a posting
  // with a recovery page, whose pages are newer than that mark and are right-trimmed when
  // one is rebuilt.
  bool readsBlankMark = true;
  bool sawBlankMark = false;  // a line was written whole for that mark
  int spinnerIndex = 0;
  std::string joined;  // scratch for carry + text, reused from line to line
  // The output's line end: the capture's own, as the first page marker line read ends
  // (LF when that line ends in LF alone, CR LF otherwise).
  std::string_view lineEnd = "\r\n";
  bool lineEndChosen = false;
};

// The filter's two files: the capture read and the text written.
struct FilterFiles {
  LineReader& in;
  TextWriter& out;
};

// Joins text to the carry and writes the result to channel 2 as one line, unless it ends
// in a piece mark, in which case it becomes the new carry; then turns the spinner at
// column 12 of the console's current row. A joined text that ends in "_" and one or more
// ":" is written whole with one ":" less. `whole` says that the line as read ended in "_"
// and exactly one blank, the older sign of a text line that ends in "_": it is written as
// it stands. A joined text longer than kMaxLineLength is "Line too long" for
// the line read last on channel 1.
void joinAndWrite(MessageFilter& filter, Console& console, FilterFiles files, std::string_view text,
                  bool whole = false);

// Handles one line of the pages, writing what it adds to the message body to channel 2; kept
// is false for a line too long to keep (raw empty); lineEnd is the line's own end as read.
void filterLine(MessageFilter& filter, Console& console, FilterFiles files, std::string_view raw,
                bool kept, LineEnd lineEnd);
// The same for a line already classified.
void filterLine(MessageFilter& filter, Console& console, FilterFiles files, std::string_view raw,
                bool kept, LineEnd lineEnd, const PageLine& kind);
// After the last line: a carry still held is written as it was read.
void endLines(MessageFilter& filter, TextWriter& out);
// Handles every line of the pages (read from channel 1), then ends them.
void filterLines(MessageFilter& filter, Console& console, PageLines& pages, TextWriter& out);

// The exit status of a filtering run whose text was written but is not whole.
inline constexpr int kIncompleteExitStatus = 1;

// The whole FilterMessage mode: asks for the output name (default defaultPrefix + ".OUT"),
// filters the pages of settings.inputName, found from settings.markerPosition on and read
// in page order, into it, shows "Complete!" and then what the page numbers told. Returns
// the exit status: 1 when pages are missing or the capture is cut off, else 0. Closes
// every file on a normal end; failures propagate as TavrinError, the files and the
// output written so far left as they are. An output name that reaches the input file is
// "File already open" before anything is written.
// outcome, when given, gets what the pages told.
int filterMessage(Console& console, FileSystem& fs, const RunSettings& settings,
                  ReadOutcome* outcome = nullptr);

}  // namespace tavrin
