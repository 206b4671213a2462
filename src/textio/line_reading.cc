// The line-reading rules of a TextFiles channel: a line ends at CR LF, CR or LF; NUL
// bytes count as not there; a Ctrl-Z ends the input only as its closing end mark; a line
// longer than kMaxLineLength is read to its end without being kept. Lines are shown in
// the read buffer where they lie whole in it, and copied only where they do not.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_search.h"
#include "common/tavrin_error.h"
#include "textio/file_errors.h"
#include "textio/text_files.h"
#include "textio/text_files_channel.h"

namespace tavrin {

using namespace channel_rules;

namespace {

// The first CR, LF, NUL or Ctrl-Z in [p, end), end when there is none: the bytes that stop
// the scan of a line, found in one pass.
const char* findLineSpecial(const char* p, const char* end) {
  return findAnyOf<kCr, kLf, kNul, kCtrlZ>(p, end);
}

// The bytes that may follow a Ctrl-Z that marks the end of the file: more Ctrl-Z, NUL
// padding and line ends.
bool isEndMarkByte(char b) { return b == kCtrlZ || b == kNul || b == kCr || b == kLf; }

// Offset of the first CR, LF, NUL or Ctrl-Z at or after the cursor, filled when none.
std::size_t nextLineSpecial(const Channel& c) {
  const char* data = c.buffer.data();
  return static_cast<std::size_t>(findLineSpecial(data + c.cursor, data + c.filled) - data);
}

// Reads up to n bytes at offset into out without touching the channel's buffer; 0 at
// the end of the file.
std::size_t readAside(Channel& c, char* out, std::size_t n, int64_t offset) {
  return onFile(c, FileAction::Reading, [&](File& f) { return f.readAt(out, n, offset); });
}

// True when the Ctrl-Z at the cursor ends the file: nothing but end-mark bytes follow
// it. The answer is remembered for the bytes it covers, so a run of Ctrl-Z bytes is
// looked past once, not once per byte.
bool closingCtrlZAtCursor(Channel& c) {
  const int64_t at = c.bufferStart + static_cast<int64_t>(c.cursor);
  if (at < c.ordinaryCtrlZBelow) return false;
  if (at >= c.closingFrom) return true;
  for (std::size_t i = c.cursor + 1; i < c.filled; ++i) {
    if (!isEndMarkByte(c.buffer[i])) {
      c.ordinaryCtrlZBelow = c.bufferStart + static_cast<int64_t>(i);
      return false;
    }
  }
  std::vector<char> aside(kMinReadAhead);
  int64_t offset = c.bufferStart + static_cast<int64_t>(c.filled);
  for (;;) {
    std::size_t got = readAside(c, aside.data(), aside.size(), offset);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      if (!isEndMarkByte(aside[i])) {
        c.ordinaryCtrlZBelow = offset + static_cast<int64_t>(i);
        return false;
      }
    }
    offset += static_cast<int64_t>(got);
  }
  c.closingFrom = at;
  return true;
}

// When the line at the cursor lies whole in the buffer, its line end included, with no
// NUL or Ctrl-Z in it and no longer than kMaxLineLength: moves the cursor past it, records
// where it began and how it ended, and returns its first byte with its length in length.
// Null otherwise, the channel untouched: the line is for the rules in full. So is a line
// ended by a CR whose next byte is not in the buffer, or is a NUL, since a LF may follow.
inline const char* takeWholeLine(Channel& c, std::size_t& length) {
  const char* data = c.buffer.data();
  const char* begin = data + c.cursor;
  const char* end = data + c.filled;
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
  c.lineStart = c.bufferStart + static_cast<int64_t>(c.cursor);
  c.lineEnd = lineEnd;
  c.cursor += length + (lineEnd == LineEnd::CrLf ? 2 : 1);
  return begin;
}

// Moves the cursor past NUL bytes, which count as not there. False when the input has
// no line left: its end, or the Ctrl-Z that ends it.
bool lineAhead(Channel& c) {
  if (c.ctrlZMet) return false;
  for (;;) {
    if (c.cursor == c.filled && !refill(c)) return false;
    const char b = c.buffer[c.cursor];
    if (b == kNul) {
      ++c.cursor;
      continue;
    }
    if (b == kCtrlZ && closingCtrlZAtCursor(c)) {
      c.ctrlZMet = true;
      return false;
    }
    return true;
  }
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

// Counts the lines that end before file offset `end`, by the reading rules: CR LF, CR
// and LF each end one, NUL bytes are not there.
int64_t linesBefore(Channel& c, int64_t end) {
  std::vector<char> aside(kMinReadAhead);
  int64_t lines = 0;
  bool afterCr = false;
  for (int64_t offset = 0; offset < end;) {
    const auto want = static_cast<std::size_t>(std::min<int64_t>(end - offset, aside.size()));
    const std::size_t got = readAside(c, aside.data(), want, offset);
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
  return lines;
}

}  // namespace

std::string TextFiles::readLine(int number) {
  std::string line;
  if (!readLineWithin(number, line)) throw lineTooLong(number);
  return line;
}

bool TextFiles::readLineWithin(int number, std::string& line) {
  Channel& c = channel(number);
  if (writesOnly(c.mode)) throw TavrinError(kBadFileMode);
  prepareRead(c);
  line.clear();
  if (!lineAhead(c)) throw TavrinError(kInputPastEnd, fileNote(FileAction::Reading, c.name));
  c.lineStart = c.bufferStart + static_cast<int64_t>(c.cursor);
  c.lineEnd = LineEnd::None;

  bool tooLong = false;
  for (;;) {
    if (c.cursor == c.filled && !refill(c)) break;  // a last line without a line end
    const std::size_t special = nextLineSpecial(c);
    if (special > c.cursor) {
      keep(line, tooLong, c.buffer.data() + c.cursor, special - c.cursor);
      c.cursor = special;
      if (special == c.filled) continue;
    }
    const char b = c.buffer[c.cursor];
    if (b == kCtrlZ) {
      if (closingCtrlZAtCursor(c)) {
        c.ctrlZMet = true;  // the end mark and what follows it are never read
        break;
      }
      keep(line, tooLong, &b, 1);  // any other Ctrl-Z is a byte of the line
      ++c.cursor;
      continue;
    }
    ++c.cursor;
    if (b == kNul) continue;  // dropped as if it were not there
    if (b == kLf) {
      c.lineEnd = LineEnd::Lf;
      break;
    }
    // A CR ends the line and takes a LF right after it along, NUL bytes between the two
    // not counting.
    c.lineEnd = LineEnd::Cr;
    for (;;) {
      if (c.cursor == c.filled && !refill(c)) break;
      if (c.buffer[c.cursor] == kNul) {
        ++c.cursor;
        continue;
      }
      if (c.buffer[c.cursor] == kLf) {
        ++c.cursor;
        c.lineEnd = LineEnd::CrLf;
      }
      break;
    }
    break;
  }
  return !tooLong;
}

std::string_view TextFiles::readLineView(int number) {
  std::string_view line;
  if (!readLineWithin(number, line)) throw lineTooLong(number);
  return line;
}

bool TextFiles::readLineWithin(int number, std::string_view& line) {
  Channel& c = channel(number);
  if (!writesOnly(c.mode) && !c.pendingWrite && !c.ctrlZMet) {
    // A line that lies whole in the buffer is shown where it stands.
    std::size_t length = 0;
    if (const char* begin = takeWholeLine(c, length)) {
      line = {begin, length};
      return true;
    }
  }
  const bool kept = readLineWithin(number, c.lineCopy);
  line = c.lineCopy;
  return kept;
}

std::size_t TextFiles::skipLines(int number, const std::array<bool, 256>& firsts) {
  Channel& c = channel(number);
  if (writesOnly(c.mode) || c.pendingWrite || c.ctrlZMet) return 0;
  std::size_t skipped = 0;
  std::size_t length = 0;
  while (c.cursor < c.filled && !firsts[static_cast<unsigned char>(c.buffer[c.cursor])] &&
         takeWholeLine(c, length)) {
    ++skipped;
  }
  return skipped;
}

LineEnd TextFiles::lastLineEnd(int channel) const { return this->channel(channel).lineEnd; }

TavrinError TextFiles::lineTooLong(int number) {
  Channel& c = channel(number);
  const int64_t line = linesBefore(c, c.lineStart) + 1;
  return TavrinError(std::string(kLineTooLong) + " (line " + std::to_string(line) + ")",
                     fileNote(FileAction::Reading, c.name));
}

bool TextFiles::atEnd(int number) {
  Channel& c = channel(number);
  if (writesOnly(c.mode)) throw TavrinError(kBadFileMode);
  prepareRead(c);
  if (c.mode != OpenMode::Input) return c.cursor == c.filled && !refill(c);
  return !lineAhead(c);
}

}  // namespace tavrin
