#include "capture/capture_search.h"

#include <array>
#include <string>
#include <string_view>

#include "capture/page_cutter.h"
#include "format/message_format.h"
#include "format/recovery_page.h"
#include "format/script_format.h"

namespace tavrin {

CaptureSearch searchWholeInput(Console& console, TextFiles& files) {
  const std::string scriptMarkerText = scriptMarker();
  CaptureSearch message;
  CaptureSearch rest;
  int64_t startLine = 0;        // the position of the line read last when it was a start line
  bool scriptRecovery = false;  // a script's recovery page stands in the file
  std::string_view line;
  // The first bytes of the lines looked for: every other line is passed over unread.
  std::array<bool, 256> firsts{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    firsts[static_cast<std::size_t>(b)] = c == scriptMarkerText.front() ||
                                          c == kPageMarker.front() || c == kStartLead.front() ||
                                          isScriptDataLine(std::string_view(&c, 1));
  }
  files.setPosition(1, 1);
  while (!files.atEnd(1)) {
    console.throwIfEnding();
    if (files.skipLines(1, firsts) > 0) {
      startLine = 0;
      continue;
    }
    const int64_t begin = files.position(1);
    // A line too long to keep is no marker line.
    if (!files.readLineWithin(1, line)) {
      startLine = 0;
      continue;
    }
    if (line.empty() || !firsts[static_cast<unsigned char>(line.front())]) {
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
    if (isScriptRecoveryFirstLine(line)) scriptRecovery = true;
    if (startLine != 0 && rest.found == CaptureFound::Nothing && isScriptDataLine(line)) {
      rest = {CaptureFound::ScriptWithoutPage1, startLine};
    }
    startLine = isScriptStartLine(line) ? begin : 0;
  }
  files.setPosition(1, 1);
  if (message.found != CaptureFound::Nothing) return message;
  if (rest.found == CaptureFound::ScriptWithoutPage1 && scriptRecovery) {
    return {CaptureFound::Script, rest.position, true};
  }
  return rest;
}

}  // namespace tavrin
