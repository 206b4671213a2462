// Cuts a captured binary script or split message into its pages: one pass over the lines
// of the input finds every page by the number in its start line, keeps the first copy of
// each and hands back the byte ranges of the pages in page order, with what the page
// numbers tell about the capture (pages missing, given twice, out of order, an end cut off).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "format/page_line.h"
#include "format/recovery_page.h"
#include "textio/line_reader.h"

namespace tavrin {

enum class CaptureFormat {
  Script,   // a binary script: pages begin at the script marker and at "'>> Start: pg. N"
  Message,  // a split message: pages begin at "'>>> Start of page N"
};

// Bytes [begin, end) of the input, in the 1-based positions of the line reader. Every range
// begins and ends between two lines as the line reader cuts them (the first may begin at a
// marker inside a line). A page rebuilt from the recovery page is no bytes of the input:
// its range stands for CutCapture::rebuilt[rebuilt].
struct ByteRange {
  int64_t begin = 0;
  int64_t end = 0;
  int64_t rebuilt = -1;  // the rebuilt page this range reads, -1 for bytes of the input
  bool operator==(const ByteRange&) const = default;
};

// Pages first to last, both included.
struct PageSpan {
  int64_t first = 0;
  int64_t last = 0;
  bool operator==(const PageSpan&) const = default;
};

// What the page numbers of a capture tell; everything empty or 0 for whole pages in order.
struct CaptureReport {
  int64_t found = 0;                      // the pages read: the first copy of each, in each posting
  std::vector<PageSpan> missing;          // never started, though a later page did or was named
  std::vector<PageSpan> cutShort;         // pages, not the last, of which no copy is whole
  std::vector<PageSpan> givenTwice;       // started more than once, the first copy used
  std::vector<PageSpan> withoutPage1;     // after a whole posting, pages of another posting
                                          // whose page 1 never came: left out
  std::vector<PageSpan> givenTwiceWhole;  // started more than once, a later whole copy used
                                          // in place of a first copy cut short
  bool outOfOrder = false;                // the first copies did not stand in ascending order
  int64_t endsAfter = 0;      // the last page, whose continuation line names a page never given
  int64_t endsAfterNext = 0;  // the page that continuation line names
  int64_t endsInside = 0;     // the last page, which has neither its continuation nor its ending
  // The parts (of mail, or the inputs of several read as one; their indices in reading
  // order) that hold the copies of a page given twice, the first copy's first; one entry
  // for each page given twice.
  struct Copies {
    int64_t page = 0;
    std::vector<std::size_t> inputs;
  };
  std::vector<Copies> copiesOfTwice;

  // What a recovery page told. Damaged pages count as missing too, unless rebuilt.
  std::vector<PageSpan> damaged;  // pages whose content differs from the recovery page's CRC
  int64_t rebuilt = 0;            // the page rebuilt from the recovery page, 0 for none
  bool recoveryShort = false;     // two or more pages missing: the recovery page rebuilds one
  enum class Recovery { None, Used, Damaged, Mismatch };
  Recovery recovery = Recovery::None;
};

// A page kept, first copy: where it stands and how it ends.
struct CutPage {
  int64_t number = 0;
  int posting = 0;         // 0 for the first posting
  ByteRange range;         // the page and what follows it up to the next page
  int64_t contentEnd = 0;  // after its continuation line or its ending; range.end without
  bool whole = false;      // it has its continuation line or its ending
  // The length and CRC-32 of its content as the recovery page counts it: its lines from its
  // first through its continuation line or its ending, right-trimmed, each with one LF.
  PageDigest digest;
};

struct CutCapture {
  std::vector<ByteRange> ranges;  // the pages in page order, one posting after another
  CaptureReport report;
  // With ranges kept: every page kept, in page order, one posting after another.
  std::vector<CutPage> pages;
  // The recovery pages found (their lines right-trimmed, each followed by LF), in input order.
  std::vector<std::string> recoveryPages;
  // Pages rebuilt from the recovery page, as their content (LF line ends), and the line end
  // of the input's pages, which a reader takes for the rebuilt page's lines.
  std::vector<std::string> rebuilt;
  LineEnd rebuiltLineEnd = LineEnd::CrLf;
};

// The cutting one line at a time, for a reader that reads the capture as it is cut.
class PageCutter {
 public:
  // keepRanges: the pages' byte ranges are kept for CutCapture::ranges. Without them the
  // cutting takes memory only for what the page numbers tell, not for every page.
  // partEnds: the 1-based positions just after each part of mail (none outside mail): a
  // page never runs past the end of the part it began in. A page is whole when its
  // continuation line or its ending comes before its part ends or the next page begins;
  // of several copies the first whole one is kept, else the first.
  // partEnds must outlive the cutter.
  static const std::vector<int64_t> kNoPartEnds;
  PageCutter(CaptureFormat format, bool keepRanges,
             const std::vector<int64_t>& partEnds = kNoPartEnds);
  ~PageCutter();
  PageCutter(const PageCutter&) = delete;
  PageCutter& operator=(const PageCutter&) = delete;

  // Takes the next line of the input, bytes [begin, end) (a line too long to keep given as
  // empty); true when it belongs to a page kept, the start and continuation lines included.
  bool take(std::string_view line, int64_t begin, int64_t end);
  // The same for a line already classified.
  bool take(const PageLine& line, int64_t begin, int64_t end);
  // The same without ranges kept, where it does not matter where the line stands.
  bool take(std::string_view line) { return take(line, 0, 0); }
  // What the line taken last is, as the page grammar tells it.
  const PageLine& lastLine() const { return last_; }
  // Takes a line only when it belongs to a recovery page (true then), as take does: for the
  // lines before a message's first page.
  bool takeRecoveryLine(std::string_view line, const PageLine& kind, int64_t begin);
  // A script's page 1 begins at begin, where its marker was found.
  void startPage1At(int64_t begin, std::string_view line);
  // The page being cut ends at end, before what follows (lines before a marker).
  void closeAt(int64_t end);
  // A script's first posting has ended: the rest of the input holds nothing more for it.
  bool done() const;
  // A first copy stood after a page of a higher number, or a later copy took the place of
  // one cut short, so the pages kept are not the input's lines in their order. Still told
  // after finish, which may close such a copy.
  bool reordered() const;
  // A recovery page has been found.
  bool sawRecoveryPage() const;
  // The input ends at end: the pages and the report.
  CutCapture finish(int64_t end);

 private:
  struct State;
  std::unique_ptr<State> state_;
  PageLine last_;
};

// True when line starts a page of the format (a script's page 1 at its marker line).
bool startsPage(CaptureFormat format, const PageLine& line);

// The marker position of a script capture without page 1 whose recovery page may rebuild
// it: no line begins page 1.
inline constexpr int64_t kNoScriptMarker = INT64_MAX;

// Where the cutting of a capture begins: markerPosition, unless the marker found there
// stands inside a line ("Fwd: '>>> Start of page 2.", or a reply's quoted copy, which the
// first-bytes classification no longer gives) and a copy of the page it starts begins a
// line further on; the copy inside the line is then no page: a script's page 1 begins at
// that copy, a message is cut from the line after the one holding it. A Ctrl-Z alone
// before the marker (a page file's end mark) leaves the marker at the start of its line.
int64_t firstPagePosition(Console& console, LineReader& reader, int64_t markerPosition,
                          CaptureFormat format);

// Before a message's first page, which begins at first (as firstPagePosition gives it), only
// a recovery page is looked for: its lines go to cutter's takeRecoveryLine.
void takeLinesBeforeFirstPage(Console& console, LineReader& reader, PageCutter& cutter,
                              int64_t first);

// Reads the input and cuts it into its pages. A script's page 1
// begins at firstPagePosition, where the marker was found, and the lines before it are
// searched too, since later pages may have been saved first; a message is cut from
// firstPagePosition on. A page 1 begins a second posting only when the posting before has its
// page 1 and has ended (the trailer's last line, the closing snip banner); a script gives its
// first posting only. A line too long to keep is passed over; failures to read propagate,
// and so does an ending signal, which the console is asked about at every line.
// partEnds as for PageCutter.
CutCapture cutCapture(Console& console, LineReader& reader, int64_t markerPosition,
                      CaptureFormat format, const std::vector<int64_t>& partEnds = {});

// The lines that tell the report, in the order they are shown; none for whole pages in order.
// inputName, for several inputs, names an input by its index: a page given twice is then
// told a line each, with the inputs that gave it.
std::vector<std::string> reportLines(
    const CaptureReport& report,
    const std::function<std::string(std::size_t input)>& inputName = nullptr);

// True when the report says that text is missing: pages missing, or the capture cut off.
bool reportsIncomplete(const CaptureReport& report);

}  // namespace tavrin
