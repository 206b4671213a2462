#include "mail/mail_lines.h"

#include <cstring>

namespace tavrin {

MailLines::MailLines(File& input, std::size_t bufferSize) : input_(input), buffer_(bufferSize) {}

void MailLines::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    bufferOffset_ += static_cast<int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t got = input_.readAt(buffer_.data() + end_, buffer_.size() - end_,
                                        bufferOffset_ + static_cast<int64_t>(end_));
  if (got == 0) eof_ = true;
  end_ += got;
}

bool MailLines::next(LinePiece& piece) {
  for (;;) {
    const std::size_t available = end_ - begin_;
    const bool room = begin_ > 0 || end_ < buffer_.size();
    if (available == 0) {
      if (eof_) return false;
      fill();
      continue;
    }
    const char* start = buffer_.data() + begin_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t scan = lf ? static_cast<std::size_t>(lf - start) : available;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', scan));
    std::size_t textLength = scan;
    std::size_t endLength = 0;
    bool ends = true;
    if (cr != nullptr) {
      textLength = static_cast<std::size_t>(cr - start);
      if (textLength + 1 == available && !eof_ && room) {
        fill();  // a CR at the end of the buffer: an LF may follow it
        continue;
      }
      endLength = textLength + 1 < available && start[textLength + 1] == '\n' ? 2 : 1;
    } else if (lf != nullptr) {
      endLength = 1;
    } else if (!eof_ && room) {
      fill();
      continue;
    } else {
      ends = eof_;  // the last line without a line end, or a piece of a longer line
    }
    if (atLineStart_) ++line_;
    piece.text = std::string_view(start, textLength);
    piece.end = std::string_view(start + textLength, endLength);
    piece.offset = bufferOffset_ + static_cast<int64_t>(begin_);
    piece.line = line_;
    piece.lineStart = atLineStart_;
    piece.lineEnd = ends;
    atLineStart_ = ends;
    begin_ += textLength + endLength;
    return true;
  }
}

}  // namespace tavrin
