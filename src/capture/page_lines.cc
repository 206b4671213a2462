#include "capture/page_lines.h"

#include <utility>

#include "common/tavrin_error.h"
#include "textio/file_errors.h"

namespace tavrin {

PageLines::PageLines(TextFiles& files, int channel, std::vector<ByteRange> ranges,
                     std::vector<std::string> rebuilt, LineEnd rebuiltLineEnd)
    : files_(files),
      channel_(channel),
      ranges_(std::move(ranges)),
      rebuilt_(std::move(rebuilt)),
      rebuiltLineEnd_(rebuiltLineEnd) {}

bool PageLines::atEnd() {
  for (;;) {
    if (inRange_ && memory_ != nullptr) {
      if (memoryAt_ < memory_->size()) return false;
      inRange_ = false;
      memory_ = nullptr;
    }
    if (inRange_) {
      const ByteRange& range = ranges_[next_ - 1];
      // The end test first: it passes over NUL bytes, and the next line may then begin
      // beyond the range.
      if (!files_.atEnd(channel_) && files_.position(channel_) < range.end) return false;
      inRange_ = false;
    }
    if (next_ == ranges_.size()) return true;
    const ByteRange& range = ranges_[next_];
    if (range.rebuilt >= 0) {
      memory_ = &rebuilt_[static_cast<std::size_t>(range.rebuilt)];
      memoryAt_ = 0;
    } else {
      files_.setPosition(channel_, range.begin);
    }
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
  if (memory_ != nullptr) {
    // A rebuilt page holds whole lines, each ended by LF.
    const std::size_t lf = memory_->find('\n', memoryAt_);
    line = std::string_view(*memory_).substr(memoryAt_, lf - memoryAt_);
    memoryAt_ = lf + 1;
    return true;
  }
  return files_.readLineWithin(channel_, line);
}

}  // namespace tavrin
