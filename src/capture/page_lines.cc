#include "capture/page_lines.h"

#include <utility>

#include "common/tavrin_error.h"
#include "textio/file_errors.h"

namespace tavrin {

PageLines::PageLines(TextFiles& files, int channel, std::vector<ByteRange> ranges)
    : files_(files), channel_(channel), ranges_(std::move(ranges)) {}

bool PageLines::atEnd() {
  for (;;) {
    if (inRange_) {
      const ByteRange& range = ranges_[next_ - 1];
      // The end test first: it passes over NUL bytes, and the next line may then begin
      // beyond the range.
      if (!files_.atEnd(channel_) && files_.position(channel_) < range.end) return false;
      inRange_ = false;
    }
    if (next_ == ranges_.size()) return true;
    files_.setPosition(channel_, ranges_[next_].begin);
    ++next_;
    inRange_ = true;
  }
}

std::string PageLines::readLine() {
  std::string_view line;
  if (!readLineWithin(line)) throw lineTooLong();
  return std::string(line);
}

bool PageLines::readLineWithin(std::string& line) {
  std::string_view shown;
  const bool kept = readLineWithin(shown);
  line.assign(shown);
  return kept;
}

bool PageLines::readLineWithin(std::string_view& line) {
  if (atEnd()) {
    throw TavrinError(kInputPastEnd, fileNote(FileAction::Reading, files_.fileName(channel_)));
  }
  return files_.readLineWithin(channel_, line);
}

}  // namespace tavrin
