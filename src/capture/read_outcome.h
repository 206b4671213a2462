// What a reader of a capture tells the program flow of its run beyond the exit status:
// what the page numbers told and, for a failure the reader reports in its own words, those
// words. The program's machine-readable result is made from it.
#pragma once

#include <string>

#include "capture/page_cutter.h"

namespace tavrin {

struct ReadOutcome {
  bool cut = false;     // the capture was cut into pages: pages holds what they told
  CaptureReport pages;  // what the page numbers told
  std::string failure;  // the line that reported the failure; empty when there was none
};

}  // namespace tavrin
