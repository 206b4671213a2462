// Reads the pages of a cut capture (their byte ranges, in page order) line by line as if
// they were one file that begins at the first range: the readers read the joined pages
// this way without their ever being joined in memory or on disk. A page rebuilt from the
// recovery page is read from memory in its place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "capture/page_cutter.h"
#include "textio/line_reader.h"

namespace tavrin {

class PageLines {
 public:
  // Reads the capture through ranges; a range of a rebuilt page reads
  // rebuilt[range.rebuilt] (LF line ends), whose lines tell rebuiltLineEnd as their end.
  PageLines(LineReader& reader, std::vector<ByteRange> ranges,
            std::vector<std::string> rebuilt = {}, LineEnd rebuiltLineEnd = LineEnd::CrLf);

  // The next line of the pages, by the line reader's rules, shown in place (valid until
  // the next read); None once every range has been read.
  LineRead next(std::string_view& line);
  // The same into storage of the caller's.
  LineRead next(std::string& line);
  // The next line; past the last range "Input past end of file".
  std::string nextLine();
  // How the line read last ended.
  LineEnd lineEnd() const { return memory_ ? rebuiltLineEnd_ : reader_.lineEnd(); }
  // "Line too long (line N) while reading NAME" for the line read last.
  TavrinError lineTooLong() { return reader_.lineTooLong(); }
  LineReader& reader() { return reader_; }

 private:
  LineReader& reader_;
  std::vector<ByteRange> ranges_;
  std::size_t next_ = 0;  // the range to be read after the current one
  bool inRange_ = false;  // the reader stands inside ranges_[next_ - 1]
  std::vector<std::string> rebuilt_;
  LineEnd rebuiltLineEnd_;
  const std::string* memory_ = nullptr;  // the rebuilt page being read, else null
  std::size_t memoryAt_ = 0;             // the next byte of it to read
};

}  // namespace tavrin
