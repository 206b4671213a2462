/*
 * Walks the ranges in order, opening each by a seek or by pointing at a rebuilt page's text, and
 * loops until one yields a line. The copying and throwing forms both go through the string_view
 * one, which alone moves the cursor. Seeking the shared reader elsewhere in mid-range would derail
 * it.
 */
#include "capture/page_lines.h"

#include <utility>

namespace tavrin {

PageLines::PageLines(LineReader& reader, std::vector<ByteRange> ranges,
                     std::vector<std::string> rebuilt, LineEnd rebuiltLineEnd)
    : reader_(reader),
      ranges_(std::move(ranges)),
      rebuilt_(std::move(rebuilt)),
      rebuiltLineEnd_(rebuiltLineEnd) {}

LineRead PageLines::next(std::string_view& line) {
  for (;;) {
    if (!inRange_) {
      if (next_ == ranges_.size()) return LineRead::None;
      const ByteRange& range = ranges_[next_];
      if (range.rebuilt >= 0) {
        memory_ = &rebuilt_[static_cast<std::size_t>(range.rebuilt)];
        memoryAt_ = 0;
      } else {
        reader_.seek(range.begin);
      }
      ++next_;
      inRange_ = true;
    }
    if (memory_ != nullptr) {
      if (memoryAt_ < memory_->size()) {
        // A rebuilt page holds whole lines, each ended by LF.
        const std::size_t lf = memory_->find('\n', memoryAt_);
        line = std::string_view(*memory_).substr(memoryAt_, lf - memoryAt_);
        memoryAt_ = lf + 1;
        return LineRead::Line;
      }
      // Let go only on the call after the page's last line, so that lineEnd() still answers for
      // that line.
      memory_ = nullptr;
      inRange_ = false;
      continue;
    }
    const ByteRange& range = ranges_[next_ - 1];
    if (reader_.position() < range.end) {
      // NUL bytes are passed over first: the line may then begin beyond the range.
      const LineRead read = reader_.next(line);
      // A line that begins before range.end counts even if it runs past it; one beginning later is
      // dropped, and the next range seeks afresh.
      if (read != LineRead::None && reader_.lineStart() < range.end) return read;
    }
    inRange_ = false;
  }
}

LineRead PageLines::next(std::string& line) {
  std::string_view shown;
  const LineRead read = next(shown);
  line.assign(shown);
  return read;
}

std::string PageLines::nextLine() {
  std::string line;
  switch (next(line)) {
    case LineRead::Line:
      return line;
    case LineRead::TooLong:
      throw lineTooLong();
    case LineRead::None:
      break;
  }
  throw reader_.pastEnd();
}

}  // namespace tavrin
