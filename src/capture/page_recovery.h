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

}  // namespace tavrin
