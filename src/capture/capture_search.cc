#include "capture/capture_search.h"

#include <array>
#include <string>
#include <string_view>

#include "format/message_format.h"
#include "format/page_line.h"
#include "format/recovery_page.h"
#include "format/script_format.h"

namespace tavrin {

namespace {

constexpr char kCtrlZ = '\x1A';

}  // namespace

CaptureSearch searchWholeInput(Console& console, LineReader& reader) {
  CaptureSearch message;
  CaptureSearch rest;
  int64_t startLine = 0;        // the position of the line read last when it was a start line
  bool scriptRecovery = false;  // a script's recovery page stands in the file
  std::string_view line;
  // The first bytes of the lines looked for (a Ctrl-Z may stand before a page's first
  // line): every other line is passed over unread.
  std::array<bool, 256> firsts{};
  for (char c : {headerLead().front(), kPageMarker.front(), kStartLead.front(),
                 kDataLineLead.front(), kCtrlZ}) {
    firsts[static_cast<unsigned char>(c)] = true;
  }
  reader.seek(1);
  for (;;) {
    console.throwIfEnding();
    if (reader.skipLines(firsts) > 0) {
      startLine = 0;
      continue;
    }
    const LineRead read = reader.next(line);
    if (read == LineRead::None) break;
    const int64_t begin = reader.lineStart();
    // A line too long to keep is no marker line.
    if (read == LineRead::TooLong) {
      startLine = 0;
      continue;
    }
    // A quoted copy of a page line is no page line.
    const PageLine kind = classifyPageLine(line);
    if (kind.kind == PageLineKind::ScriptMarker) {
      message = {CaptureFound::Script, begin};
      break;
    }
    if (message.found == CaptureFound::Nothing && kind.kind == PageLineKind::MessageStart) {
      message = {CaptureFound::Message, begin};
    }
    if (isScriptRecoveryFirstLine(line)) scriptRecovery = true;
    // Only a data line as the encoder writes it tells the rest of a script: a line of a
    // note that begins with "G" does not.
    if (startLine != 0 && rest.found == CaptureFound::Nothing &&
        kind.kind == PageLineKind::ScriptData) {
      rest = {CaptureFound::ScriptWithoutPage1, startLine};
    }
    startLine = kind.kind == PageLineKind::ScriptStart && kind.page >= 1 ? begin : 0;
  }
  if (message.found != CaptureFound::Nothing) return message;
  if (rest.found == CaptureFound::ScriptWithoutPage1 && scriptRecovery) {
    return {CaptureFound::Script, rest.position, true};
  }
  return rest;
}

PartFormats formatsByPart(Console& console, LineReader& reader,
                          const std::vector<int64_t>& partEnds) {
  PartFormats found;
  std::vector<uint8_t>& formats = found.parts;
  formats.resize(partEnds.size());
  std::array<bool, 256> firsts{};
  for (char c : {headerLead().front(), kPageMarker.front(), kStartLead.front(), kCtrlZ}) {
    firsts[static_cast<unsigned char>(c)] = true;
  }
  std::size_t part = 0;
  std::string_view line;
  reader.seek(1);
  for (;;) {
    console.throwIfEnding();
    if (reader.skipLines(firsts) > 0) continue;
    const LineRead read = reader.next(line);
    if (read == LineRead::None) break;
    if (read == LineRead::TooLong) continue;
    while (part < partEnds.size() && partEnds[part] <= reader.lineStart()) ++part;
    if (part == partEnds.size()) break;
    const PageLineKind kind = classifyPageLine(line).kind;
    if (kind == PageLineKind::ScriptMarker || kind == PageLineKind::ScriptStart) {
      formats[part] |= kScriptPages;
      if (kind == PageLineKind::ScriptMarker && found.firstScriptMarker == 0) {
        found.firstScriptMarker = reader.lineStart();
      }
    } else if (kind == PageLineKind::MessageStart) {
      formats[part] |= kMessagePages;
      if (found.firstMessageStart == 0) found.firstMessageStart = reader.lineStart();
    }
  }
  return found;
}

}  // namespace tavrin
