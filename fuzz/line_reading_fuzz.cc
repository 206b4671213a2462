// Line reading and the end-of-input test on arbitrary bytes, against a reference reader
// that follows the rules byte by byte: CR LF, CR and LF line ends, NUL bytes, the Ctrl-Z
// that ends a file only as its closing mark, the 1 MiB line limit with the line's number,
// and the position after every line. The first byte of an input can push the bytes past
// the read-ahead boundary of the file layer or put them at the end of a line just short of
// the limit, and the second picks the position reading starts. Lines are read by turns with
// readLine and readLineView.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/tavrin_error.h"
#include "fuzz_support.h"
#include "textio/line_reader.h"

namespace {

using tavrin::fuzz::check;
using tavrin::fuzz::fail;

// What one read gives: a line, the end of input, or a line too long to keep.
struct RefLine {
  enum Kind { Line, PastEnd, TooLong } kind = Line;
  std::string text;
  std::size_t number = 0;  // the line's number in the file, from 1
};

bool endMarkByte(char c) { return c == 26 || c == 0 || c == 13 || c == 10; }

struct ReferenceReader {
  explicit ReferenceReader(const std::string& b, std::size_t from) : bytes(b), next(from) {}

  const std::string& bytes;
  std::size_t next;  // 0-based offset of the next byte
  bool ctrlZMet = false;
  // Room for the longest line kept and one byte more, shared by every input.
  static inline std::vector<char> line = std::vector<char>(tavrin::kMaxLineLength + 1);

  // A Ctrl-Z at offset i ends the file when nothing but end-mark bytes follow it.
  bool closingAt(std::size_t i) const {
    for (std::size_t j = i + 1; j < bytes.size(); ++j) {
      if (!endMarkByte(bytes[j])) return false;
    }
    return true;
  }

  // NUL bytes ahead are passed over, as the reader does: they are not there.
  bool atEnd() {
    if (ctrlZMet) return true;
    while (next < bytes.size() && bytes[next] == 0) ++next;
    if (next >= bytes.size()) return true;
    if (bytes[next] == 26 && closingAt(next)) ctrlZMet = true;
    return ctrlZMet;
  }

  RefLine readLine() {
    if (atEnd()) return {RefLine::PastEnd, {}};
    const std::size_t start = next;
    std::size_t length = scan();
    if (length > tavrin::kMaxLineLength) return {RefLine::TooLong, {}, lineNumberAt(start)};
    return {RefLine::Line, std::string(line.data(), length)};
  }

  // 1 + the line ends before offset end, NUL bytes taken out first.
  std::size_t lineNumberAt(std::size_t end) const {
    std::string kept;
    for (std::size_t i = 0; i < end; ++i) {
      if (bytes[i] != 0) kept += bytes[i];
    }
    std::size_t number = 1;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (kept[i] == 13 || (kept[i] == 10 && (i == 0 || kept[i - 1] != 13))) ++number;
    }
    return number;
  }

  // Takes the bytes of one line into `line` and returns its length (one past the limit
  // for a line too long, which is still read to its end). Left out of the coverage
  // feedback and kept free of library calls: it walks every byte of the filler, and what
  // it covers says nothing about the reader under test.
  __attribute__((noinline, no_sanitize("coverage"))) std::size_t scan() {
    const char* b = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t length = 0;
    while (next < size) {
      char c = b[next];
      if (c == 26 && closingAt(next)) {
        ctrlZMet = true;
        break;
      }
      ++next;
      if (c == 0) continue;
      if (c == 10) break;
      if (c == 13) {
        while (next < size && b[next] == 0) ++next;
        if (next < size && b[next] == 10) ++next;
        break;
      }
      if (length <= tavrin::kMaxLineLength) line[length++] = c;
    }
    return length;
  }
};

// Complete lines of filler that end exactly `length` bytes in.
std::string filler(std::size_t length) {
  std::string out;
  const std::string line = std::string(254, 'f') + "\r\n";
  while (out.size() < length) out += line;
  out.resize(length);
  if (length >= 2) out.replace(length - 2, 2, "\r\n");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  if (size < 2) return 0;
  const uint8_t shape = data[0];
  const uint8_t start = data[1];
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // Odd shapes put the fuzz bytes just before the 64 KiB read-ahead boundary; the even
  // shapes from 240 on put them at the end of a line a few bytes short of the limit.
  if (shape & 1) {
    bytes = filler(65536 - (shape >> 1)) + bytes;
  } else if (shape >= 240) {
    bytes = std::string(tavrin::kMaxLineLength - (shape - 240), 'L') + bytes;
  }
  tavrin::fuzz::writeFile("IN.TXT", bytes);

  // Reading starts at position 1 or, for start values past 200, somewhere inside (or
  // just past the end of) the file.
  int64_t position = 1;
  if (start > 200) position = 1 + static_cast<int64_t>(start * 7919u % (bytes.size() + 3));

  ReferenceReader ref(bytes, static_cast<std::size_t>(position - 1));
  {
    auto fs = tavrin::makePosixFileSystem();
    tavrin::LineReader in(*fs, "IN.TXT", 4096);
    if (position != 1) in.seek(position);
    std::string copy;
    for (int lines = 0;; ++lines) {
      // Messages are built only on a failure: the filler has hundreds of lines.
      const bool refEnd = ref.atEnd();
      RefLine want = ref.readLine();
      std::optional<std::string> got;
      std::string failure;
      // The copying reader and the one that shows lines in place take turns, so that
      // each starts where the other left off.
      std::string_view shown;
      const tavrin::LineRead read = lines % 2 ? in.next(shown) : in.next(copy);
      if ((read == tavrin::LineRead::None) != refEnd) {
        fail("the end differs at line " + std::to_string(lines + 1));
      }
      if (read == tavrin::LineRead::None) {
        failure = in.pastEnd().reportLine();
      } else if (read == tavrin::LineRead::TooLong) {
        failure = in.lineTooLong().reportLine();
      } else {
        got = lines % 2 ? std::string(shown) : copy;
      }
      if (want.kind == RefLine::PastEnd) {
        check(failure == std::string(tavrin::kInputPastEnd) + " while reading IN.TXT",
              "reading past the end gave: " + failure);
        break;
      }
      if (want.kind == RefLine::TooLong) {
        const std::string expected = std::string(tavrin::kLineTooLong) + " (line " +
                                     std::to_string(want.number) + ") while reading IN.TXT";
        check(failure == expected, "overlong line gave: " + failure + ", not " + expected);
      } else {
        if (!got) fail("line " + std::to_string(lines + 1) + " failed: " + failure);
        if (*got != want.text) fail("line " + std::to_string(lines + 1) + " differs");
      }
      if (in.position() != static_cast<int64_t>(ref.next) + 1) {
        fail("position after line " + std::to_string(lines + 1) + " differs");
      }
    }
  }
  check(tavrin::fuzz::readFile("IN.TXT") == bytes, "the input file changed");
  dir.clean();
  return 0;
}
