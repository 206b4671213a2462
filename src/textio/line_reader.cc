// The line-reading rules: a line ends at CR LF, CR or LF; NUL bytes count as not there; a
// Ctrl-Z ends the input only as its closing end mark; a line longer than kMaxLineLength is
// read to its end without being kept. Lines are shown in the read buffer where they lie
// whole in it, and copied only where they do not.
#include "textio/line_reader.h"

#include <algorithm>
#include <vector>

#include "common/byte_search.h"
#include "textio/file_errors.h"

namespace tavrin {

using namespace buffered;

namespace {

// The first CR, LF, NUL or Ctrl-Z in [p, end), end when there is none: the bytes that stop
// the scan of a line, found in one pass.
const char* findLineSpecial(const char* p, const char* end) {
  return findAnyOf<kCr, kLf, kNul, kCtrlZ>(p, end);
}

// The bytes that may follow a Ctrl-Z that marks the end of the file: more Ctrl-Z, NUL
// padding and line ends.
bool isEndMarkByte(char b) { return b == kCtrlZ || b == kNul || b == kCr || b == kLf; }

// Reads up to n bytes at offset into out without touching the buffer; 0 at the end.
std::size_t readAside(BufferedFile& f, char* out, std::size_t n, int64_t offset) {
  return onFile(f, FileAction::Reading, [&](File& file) { return file.readAt(out, n, offset); });
}

// Adds n bytes to the line while it fits in kMaxLineLength; beyond that the line is
// given up and only read on to its end.
inline void keep(std::string& line, bool& tooLong, const char* bytes, std::size_t n) {
  if (tooLong) return;
  if (line.size() + n > kMaxLineLength) {
    tooLong = true;
    std::string().swap(line);
    return;
  }
  line.append(bytes, n);
}

}  // namespace

LineReader::LineReader(FileSystem& fs, const FileName& name, std::size_t bufferSize) {
  openForReading(file_, fs, name, bufferSize);
}

const FileIdentity& LineReader::identity() const {
  try {
    return file_.fileIdentity();
  } catch (const FileSystemError& e) {
    throw file_.error(e.kind(), FileAction::Reading);
  }
}

// True when the Ctrl-Z at the cursor ends the file: nothing but end-mark bytes follow
// it. The answer is remembered for the bytes it covers, so a run of Ctrl-Z bytes is
// looked past once, not once per byte.
bool LineReader::closingCtrlZAtCursor() {
  BufferedFile& f = file_;
  const int64_t at = f.bufferStart + static_cast<int64_t>(f.cursor);
  if (at < ordinaryCtrlZBelow_) return false;
  if (at >= closingFrom_) return true;
  for (std::size_t i = f.cursor + 1; i < f.filled; ++i) {
    if (!isEndMarkByte(f.buffer[i])) {
      ordinaryCtrlZBelow_ = f.bufferStart + static_cast<int64_t>(i);
      return false;
    }
  }
  std::vector<char> aside(kMinReadAhead);
  int64_t offset = f.bufferStart + static_cast<int64_t>(f.filled);
  for (;;) {
    std::size_t got = readAside(f, aside.data(), aside.size(), offset);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      if (!isEndMarkByte(aside[i])) {
        ordinaryCtrlZBelow_ = offset + static_cast<int64_t>(i);
        return false;
      }
    }
    offset += static_cast<int64_t>(got);
  }
  closingFrom_ = at;
  return true;
}

// When the line at the cursor lies whole in the buffer, its line end included, with no
// NUL or Ctrl-Z in it and no longer than kMaxLineLength: moves the cursor past it, records
// where it began and how it ended, and returns its first byte with its length in length.
// Null otherwise, the reader untouched: the line is for the rules in full. So is a line
// ended by a CR whose next byte is not in the buffer, or is a NUL, since a LF may follow.
inline const char* LineReader::takeWholeLine(std::size_t& length) {
  BufferedFile& f = file_;
  const char* data = f.buffer.data();
  const char* begin = data + f.cursor;
  const char* end = data + f.filled;
  const char* special = findLineSpecial(begin, end);
  if (special == end) return nullptr;
  length = static_cast<std::size_t>(special - begin);
  if (length > kMaxLineLength) return nullptr;
  LineEnd lineEnd;
  if (*special == kLf) {
    lineEnd = LineEnd::Lf;
  } else if (*special == kCr && special + 1 < end && special[1] != kNul) {
    lineEnd = special[1] == kLf ? LineEnd::CrLf : LineEnd::Cr;
  } else {
    return nullptr;
  }
  lineStart_ = f.bufferStart + static_cast<int64_t>(f.cursor);
  lineEnd_ = lineEnd;
  f.cursor += length + (lineEnd == LineEnd::CrLf ? 2 : 1);
  return begin;
}

// Moves the cursor past NUL bytes, which count as not there. False when the input has
// no line left: its end, or the Ctrl-Z that ends it.
bool LineReader::lineAhead() {
  if (ctrlZMet_) return false;
  BufferedFile& f = file_;
  for (;;) {
    if (f.cursor == f.filled && !refill(f)) return false;
    const char b = f.buffer[f.cursor];
    if (b == kNul) {
      ++f.cursor;
      continue;
    }
    if (b == kCtrlZ && closingCtrlZAtCursor()) {
      ctrlZMet_ = true;
      return false;
    }
    return true;
  }
}

LineRead LineReader::readSlowly(std::string& line) {
  BufferedFile& f = file_;
  line.clear();
  if (!lineAhead()) return LineRead::None;
  lineStart_ = f.bufferStart + static_cast<int64_t>(f.cursor);
  lineEnd_ = LineEnd::None;

  bool tooLong = false;
  for (;;) {
    if (f.cursor == f.filled && !refill(f)) break;  // a last line without a line end
    const char* data = f.buffer.data();
    const auto special =
        static_cast<std::size_t>(findLineSpecial(data + f.cursor, data + f.filled) - data);
    if (special > f.cursor) {
      keep(line, tooLong, data + f.cursor, special - f.cursor);
      f.cursor = special;
      if (special == f.filled) continue;
    }
    const char b = f.buffer[f.cursor];
    if (b == kCtrlZ) {
      if (closingCtrlZAtCursor()) {
        ctrlZMet_ = true;  // the end mark and what follows it are never read
        break;
      }
      keep(line, tooLong, &b, 1);  // any other Ctrl-Z is a byte of the line
      ++f.cursor;
      continue;
    }
    ++f.cursor;
    if (b == kNul) continue;  // dropped as if it were not there
    if (b == kLf) {
      lineEnd_ = LineEnd::Lf;
      break;
    }
    // A CR ends the line and takes a LF right after it along, NUL bytes between the two
    // not counting.
    lineEnd_ = LineEnd::Cr;
    for (;;) {
      if (f.cursor == f.filled && !refill(f)) break;
      if (f.buffer[f.cursor] == kNul) {
        ++f.cursor;
        continue;
      }
      if (f.buffer[f.cursor] == kLf) {
        ++f.cursor;
        lineEnd_ = LineEnd::CrLf;
      }
      break;
    }
    break;
  }
  return tooLong ? LineRead::TooLong : LineRead::Line;
}

LineRead LineReader::next(std::string_view& line) {
  if (!ctrlZMet_) {
    // A line that lies whole in the buffer is shown where it stands.
    std::size_t length = 0;
    if (const char* begin = takeWholeLine(length)) {
      line = {begin, length};
      return LineRead::Line;
    }
  }
  const LineRead read = readSlowly(lineCopy_);
  line = lineCopy_;
  return read;
}

LineRead LineReader::next(std::string& line) {
  std::string_view shown;
  const LineRead read = next(shown);
  line.assign(shown);
  return read;
}

std::string LineReader::nextLine() {
  std::string line;
  switch (next(line)) {
    case LineRead::Line:
      return line;
    case LineRead::TooLong:
      throw lineTooLong();
    case LineRead::None:
      break;
  }
  throw pastEnd();
}

std::size_t LineReader::skipLines(const std::array<bool, 256>& firsts) {
  if (ctrlZMet_) return 0;
  BufferedFile& f = file_;
  std::size_t skipped = 0;
  std::size_t length = 0;
  while (f.cursor < f.filled && !firsts[static_cast<unsigned char>(f.buffer[f.cursor])] &&
         takeWholeLine(length)) {
    ++skipped;
  }
  return skipped;
}

void LineReader::seek(int64_t position) {
  buffered::seek(file_, position, FileAction::Reading);
  ctrlZMet_ = false;
}

int64_t LineReader::length() { return buffered::length(file_, FileAction::Reading); }

int64_t LineReader::lineNumber() {
  // Counts the lines that end before the line read last, by the reading rules: CR LF, CR
  // and LF each end one, NUL bytes are not there.
  std::vector<char> aside(kMinReadAhead);
  int64_t lines = 0;
  bool afterCr = false;
  for (int64_t offset = 0; offset < lineStart_;) {
    const auto want =
        static_cast<std::size_t>(std::min<int64_t>(lineStart_ - offset, aside.size()));
    const std::size_t got = readAside(file_, aside.data(), want, offset);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char b = aside[i];
      if (b == kCr) {
        ++lines;
        afterCr = true;
      } else if (b == kLf) {
        if (!afterCr) ++lines;
        afterCr = false;
      } else if (b != kNul) {
        afterCr = false;
      }
    }
    offset += static_cast<int64_t>(got);
  }
  return lines + 1;
}

TavrinError LineReader::lineTooLong() {
  // In the decoded text of mail, the input line where the line's part begins.
  int64_t line = file_.file != nullptr ? file_.file->sourceLineAt(lineStart_) : 0;
  if (line == 0) line = lineNumber();
  return TavrinError(std::string(kLineTooLong) + " (line " + std::to_string(line) + ")",
                     fileNote(FileAction::Reading, file_.name));
}

TavrinError LineReader::pastEnd() const {
  return TavrinError(kInputPastEnd, fileNote(FileAction::Reading, file_.name));
}

}  // namespace tavrin
