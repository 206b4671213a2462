#include "frontend/classification.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "format/line_marks.h"
#include "format/message_format.h"
#include "format/page_line.h"
#include "format/script_format.h"
#include "textio/byte_reader.h"

namespace tavrin {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr char kCtrlZ = 0x1A;

// True when the marker at index at (0-based) of block stands in a quoted line, one that
// begins with a quote prefix.
bool inQuotedLine(std::string_view block, std::size_t at) {
  const std::size_t lineEnd = at == 0 ? std::string_view::npos : block.find_last_of("\r\n", at - 1);
  const std::size_t begin = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
  return quotePrefixLength(block.substr(begin, at - begin)) > 0;
}

// Where a marker stands in a block: the first copy that begins a line (after nothing, or
// after one Ctrl-Z) and the first that stands inside a line. A copy in a quoted line (a
// reply's copy of a page) is no page, and a copy right after protecting leads at the start
// of a line is a text line that the wrapper protected: neither counts.
struct MarkerFind {
  std::size_t lineStart = 0;  // 1-based; 0 for none
  std::size_t inLine = 0;
};

MarkerFind findMarker(std::string_view block, std::string_view marker) {
  MarkerFind find;
  for (std::size_t at = findText(block, marker); at != 0; at = findText(block, marker, at + 1)) {
    const std::size_t lineEnd = block.find_last_of("\r\n", at - 1);
    const std::size_t lineBegin = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
    std::string_view before = block.substr(lineBegin, at - 1 - lineBegin);
    if (before.empty() || before == std::string_view(&kCtrlZ, 1)) {
      find.lineStart = at;
      break;
    }
    if (inQuotedLine(block, at - 1)) continue;
    const std::size_t leads = before.find_first_not_of(kProtectingLead);
    if (leads != 0 &&
        (leads == std::string_view::npos || before.substr(leads) == std::string_view(&kCtrlZ, 1))) {
      continue;
    }
    if (find.inLine == 0) find.inLine = at;
  }
  return find;
}

}  // namespace

Mode contentClass(std::string_view block) {
  int highBytes = 0;
  for (unsigned char c : block.substr(0, kContentWindow)) {
    if (c == kLineFeed || c == kCarriageReturn) continue;
    if (c < 32) return Mode::EncodeBinary;
    if (c >= 128) ++highBytes;
  }
  return highBytes > kMaxHighBytesInText ? Mode::EncodeBinary : Mode::WrapMessage;
}

Mode classifyBlock(std::string_view block, int64_t& markerPosition) {
  static const std::string marker = scriptMarker();
  const MarkerFind script = findMarker(block, marker);
  const MarkerFind page = findMarker(block, kPageMarker);
  // A marker that begins a line decides; one inside a line counts only when none begins a
  // line.
  for (auto [at, mode] : {std::pair{script.lineStart, Mode::ExtractScript},
                          std::pair{page.lineStart, Mode::FilterMessage},
                          std::pair{script.inLine, Mode::ExtractScript},
                          std::pair{page.inLine, Mode::FilterMessage}}) {
    if (at != 0) {
      markerPosition = static_cast<int64_t>(at);
      return mode;
    }
  }
  return contentClass(block);
}

Mode classifyInput(FileSystem& fs, int64_t length, RunSettings& settings, bool markersCount) {
  auto n = static_cast<std::size_t>(std::min<int64_t>(length, kClassifyBlockSize));
  std::string block = ByteReader(fs, {settings.inputName, settings.inputSpelling}).readUpTo(n);
  return markersCount ? classifyBlock(block, settings.markerPosition) : contentClass(block);
}

}  // namespace tavrin
