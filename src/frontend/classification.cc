#include "frontend/classification.h"

#include <algorithm>

#include "common/text.h"
#include "format/script_format.h"
#include "format/message_format.h"

namespace tavrin {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;

}  // namespace

Mode classifyBlock(std::string_view block, int64_t& markerPosition) {
  static const std::string marker = scriptMarker();
  if (std::size_t at = findText(block, marker); at != 0) {
    markerPosition = static_cast<int64_t>(at);
    return Mode::ExtractScript;
  }
  if (std::size_t at = findText(block, kPageMarker); at != 0) {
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

Mode classifyInput(TextFiles& files, int64_t length, RunSettings& settings) {
  auto n = static_cast<std::size_t>(std::min<int64_t>(length, kClassifyBlockSize));
  std::string block = files.readUpTo(1, n);
  return classifyBlock(block, settings.markerPosition);
}

}  // namespace tavrin
