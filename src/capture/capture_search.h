// Looks through a whole input for a capture that its first bytes did not show: a script
// marker or a page marker at the start of a line anywhere in it, or else the later pages
// of a script whose page 1 is missing.
#pragma once

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "textio/line_reader.h"

namespace tavrin {

enum class CaptureFound {
  Nothing,
  Script,              // a line begins with the script marker
  Message,             // a line begins with the page marker, and none with the script marker
  ScriptWithoutPage1,  // neither, but a script's numbered start line is followed by a data
                       // line as the encoder writes it
};

struct CaptureSearch {
  CaptureFound found = CaptureFound::Nothing;
  int64_t position = 0;  // 1-based byte position of the marker or of the start line
  // Script: no page 1 stands in the file, but a script's recovery page does, which may
  // rebuild it; position is that of the first start line followed by a data line.
  bool withoutPage1 = false;
};

// Reads the whole input line by line from its first byte, by the line reader's rules. The
// first line that begins with the script marker wins; else the first that begins with the
// page marker. A quoted line is no page line; a Ctrl-Z before one that is (a page file's
// end mark) is passed over. Asks the console about an ending signal at every line.
CaptureSearch searchWholeInput(Console& console, LineReader& reader);

// Which formats each part of the input holds pages of (several inputs read as one, each
// ending at partEnds): kScriptPages for a script's marker or start line, kMessagePages
// for a message's page marker, both or neither; one entry a part. And where the first
// script marker and the first message page marker stand (0 for none).
inline constexpr uint8_t kScriptPages = 1;
inline constexpr uint8_t kMessagePages = 2;
struct PartFormats {
  std::vector<uint8_t> parts;
  int64_t firstScriptMarker = 0;
  int64_t firstMessageStart = 0;
};
PartFormats formatsByPart(Console& console, LineReader& reader,
                          const std::vector<int64_t>& partEnds);

}  // namespace tavrin
