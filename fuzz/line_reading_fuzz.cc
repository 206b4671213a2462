// Line reading and the end-of-input test on arbitrary bytes, against a reference reader
// that follows the rules byte by byte: line ends, NUL bytes, Ctrl-Z, the text limit, and
// the position after every line. The first byte of an input can push the bytes past the
// read-ahead boundary of the file layer, and the second picks the position reading starts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/tavrin_error.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "textio/text_files.h"

namespace {

using tavrin::fuzz::check;
using tavrin::fuzz::fail;

// What one read gives: a line, the end of input, or a line too long for a text.
struct RefLine {
  enum Kind { Line, PastEnd, TooLong } kind = Line;
  std::string text;
};

struct ReferenceReader {
  explicit ReferenceReader(const std::string& b, std::size_t from) : bytes(b), next(from) {}

  const std::string& bytes;
  std::size_t next;  // 0-based offset of the next byte
  bool ctrlZMet = false;

  bool atEnd() const { return ctrlZMet || next >= bytes.size() || bytes[next] == 26; }

  RefLine readLine() {
    if (atEnd()) return {RefLine::PastEnd, {}};
    std::size_t length = scan();
    if (length > tavrin::kMaxTextLength) return {RefLine::TooLong, {}};
    return {RefLine::Line, std::string(line, length)};
  }

  // Takes the bytes of one line into `line` and returns its length (one past the limit
  // for a line too long). Left out of the coverage feedback and kept free of library
  // calls: it walks every byte of the filler, and what it covers says nothing about the
  // reader under test.
  __attribute__((noinline, no_sanitize("coverage"))) std::size_t scan() {
    const char* b = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t length = 0;
    bool afterKeptLf = false;
    while (next < size) {
      char c = b[next];
      if (c == 26) {
        ctrlZMet = true;
        break;
      }
      ++next;
      if (c == 0) continue;  // dropped as if it were not there
      if (c == 13 && !afterKeptLf) {
        if (next < size && b[next] == 10) ++next;
        break;
      }
      line[length++] = c;
      afterKeptLf = c == 10;
      if (length > tavrin::kMaxTextLength) break;
    }
    return length;
  }

  char line[tavrin::kMaxTextLength + 1];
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
  // Odd shapes put the fuzz bytes just before the 64 KiB read-ahead boundary.
  if (shape & 1) bytes = filler(65536 - (shape >> 1)) + bytes;
  tavrin::fuzz::writeFile("IN.TXT", bytes);

  // Reading starts at position 1 or, for start values past 200, somewhere inside (or
  // just past the end of) the file.
  int64_t position = 1;
  if (start > 200) position = 1 + static_cast<int64_t>(start * 7919u % (bytes.size() + 3));

  ReferenceReader ref(bytes, static_cast<std::size_t>(position - 1));
  {
    tavrin::TextFiles files;
    files.openFile("IN.TXT", tavrin::OpenMode::Input, 1, 4096);
    if (position != 1) files.setPosition(1, position);
    for (int lines = 0;; ++lines) {
      bool end = files.atEnd(1);
      // Messages are built only on a failure: the filler has hundreds of lines.
      if (end != ref.atEnd()) fail("atEnd differs before line " + std::to_string(lines + 1));
      RefLine want = ref.readLine();
      std::optional<std::string> got;
      std::string failure;
      try {
        got = files.readLine(1);
      } catch (const tavrin::TavrinError& e) {
        failure = e.message();
      }
      if (want.kind == RefLine::PastEnd) {
        check(failure == tavrin::kInputPastEnd, "reading past the end gave: " + failure);
        break;
      }
      if (want.kind == RefLine::TooLong) {
        check(failure == tavrin::kIllegalFunctionCall, "overlong line gave: " + failure);
        break;
      }
      if (!got) fail("line " + std::to_string(lines + 1) + " failed: " + failure);
      if (*got != want.text) fail("line " + std::to_string(lines + 1) + " differs");
      if (files.position(1) != static_cast<int64_t>(ref.next) + 1) {
        fail("position after line " + std::to_string(lines + 1) + " differs");
      }
    }
  }
  check(tavrin::fuzz::readFile("IN.TXT") == bytes, "the input file changed");
  dir.clean();
  return 0;
}
