#include "capture/capture_search.h"

#include <string>

#include "capture/page_cutter.h"
#include "encode/script_format.h"
#include "split/message_format.h"

namespace tavrin {

CaptureSearch searchWholeInput(Console& console, TextFiles& files) {
  const std::string scriptMarkerText = scriptMarker();
  CaptureSearch message;
  CaptureSearch rest;
  int64_t startLine = 0;  // the position of the line read last when it was a start line
  std::string_view line;
  files.setPosition(1, 1);
  while (!files.atEnd(1)) {
    console.throwIfEnding();
    const int64_t begin = files.position(1);
    // A line too long to keep is no marker line.
    if (!files.readLineWithin(1, line)) {
      startLine = 0;
      continue;
    }
    // Nearly every line is passed over at its first byte: none of the lines looked for
    // begins with it.
    const char first = line.empty() ? '\0' : line.front();
    if (first != scriptMarkerText.front() && first != kPageMarker.front() &&
        first != kStartLead.front() && !isScriptDataLine(line)) {
      startLine = 0;
      continue;
    }
    if (line.starts_with(scriptMarkerText)) {
      message = {CaptureFound::Script, begin};
      break;
    }
    if (message.found == CaptureFound::Nothing && line.starts_with(kPageMarker)) {
      message = {CaptureFound::Message, begin};
    }
    if (startLine != 0 && rest.found == CaptureFound::Nothing && isScriptDataLine(line)) {
      rest = {CaptureFound::ScriptWithoutPage1, startLine};
    }
    startLine = isScriptStartLine(line) ? begin : 0;
  }
  files.setPosition(1, 1);
  return message.found != CaptureFound::Nothing ? message : rest;
}

}  // namespace tavrin
