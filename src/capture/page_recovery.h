// Checks the pages of a cut capture against the recovery page that came with them, and
// rebuilds the one page that is missing or damaged from the others and the recovery page's
// XOR. A capture without a recovery page is left exactly as it was cut.
#pragma once

#include "capture/page_cutter.h"
#include "console/console.h"
#include "textio/line_reader.h"

namespace tavrin {

// Reads the kept pages of cut from the capture as the recovery page counts their
// content, and settles what the recovery page tells: damaged pages, the page rebuilt (its
// content in cut.rebuilt, its range in cut.ranges in page order), two or more pages lost, a
// recovery page damaged or of another run. Only a capture of one posting is checked; the
// console is asked about an ending signal at every page.
void applyRecoveryPage(Console& console, LineReader& reader, CaptureFormat format, CutCapture& cut);

// How far back from the end of the input recoveryPageAfterPages looks at most: beyond the
// recovery page of a posting of some 300,000 pages.
inline constexpr int64_t kRecoveryProbeBytes = int64_t{8} << 20;

// True when the first line of a recovery page begins a line after the last line that starts
// a page, as far as the last kRecoveryProbeBytes of the input tell (never before first, where
// the first page begins): a look at the input's end, most often its last page only, so that
// a reader knows before its pass that the pages are to be counted for the recovery page.
// It only guesses: the cutting decides what the lines are. The read position is left
// anywhere.
bool recoveryPageAfterPages(Console& console, LineReader& reader, int64_t first,
                            CaptureFormat format);

}  // namespace tavrin
