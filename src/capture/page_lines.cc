#include "capture/page_lines.h"

#include <utility>

namespace tavrin {

PageLines::PageLines(LineReader& reader, std::vector<ByteRange> ranges)
    : reader_(reader), ranges_(std::move(ranges)) {}

LineRead PageLines::next(std::string_view& line) {
  for (;;) {
    if (!inRange_) {
      if (next_ == ranges_.size()) return LineRead::None;
      reader_.seek(ranges_[next_].begin);
      ++next_;
      inRange_ = true;
    }
    const ByteRange& range = ranges_[next_ - 1];
    if (reader_.position() < range.end) {
      // NUL bytes are passed over first: the line may then begin beyond the range.
      const LineRead read = reader_.next(line);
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
