#include "frontend/classification.h"

#include <algorithm>

#include "common/text.h"
#include "format/message_format.h"
#include "format/page_line.h"
#include "format/script_format.h"
#include "textio/byte_reader.h"

namespace tavrin {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;

// True when the marker at index at (0-based) of block stands in a quoted line, one that
// begins with a quote prefix.
bool inQuotedLine(std::string_view block, std::size_t at) {
  const std::size_t lineEnd = at == 0 ? std::string_view::npos : block.find_last_of("\r\n", at - 1);
  const std::size_t begin = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
  return quotePrefixLength(block.substr(begin, at - begin)) > 0;
}

// The 1-based position of the first copy of marker in block that stands in no quoted line
// (a reply's copy of a page is no page), 0 when there is none.
std::size_t findUnquoted(std::string_view block, std::string_view marker) {
  for (std::size_t at = block.find(marker); at != std::string_view::npos;
       at = block.find(marker, at + 1)) {
    if (!inQuotedLine(block, at)) return at + 1;
  }
  return 0;
}

}  // namespace

Mode classifyBlock(std::string_view block, int64_t& markerPosition) {
  static const std::string marker = scriptMarker();
  if (std::size_t at = findUnquoted(block, marker); at != 0) {
    markerPosition = static_cast<int64_t>(at);
    return Mode::ExtractScript;
  }
  if (std::size_t at = findUnquoted(block, kPageMarker); at != 0) {
    markerPosition = static_cast<int64_t>(at);
    return Mode::FilterMessage;
  }
  int highBytes = 0;
  for (unsigned char c : block.substr(0, kContentWindow)) {
    if (c == kLineFeed || c == kCarriageReturn) continue;
    if (c < 32) return Mode::EncodeBinary;
    if (c >= 128) ++highBytes;
  }
  return highBytes > kMaxHighBytesInText ? Mode::EncodeBinary : Mode::WrapMessage;
}

Mode classifyInput(FileSystem& fs, int64_t length, RunSettings& settings) {
  auto n = static_cast<std::size_t>(std::min<int64_t>(length, kClassifyBlockSize));
  std::string block = ByteReader(fs, {settings.inputName, settings.inputSpelling}).readUpTo(n);
  return classifyBlock(block, settings.markerPosition);
}

}  // namespace tavrin
