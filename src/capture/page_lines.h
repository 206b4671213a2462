// Reads the pages of a cut capture (their byte ranges, in page order) line by line as if
// they were one file that begins at the first range: the readers read the joined pages
// this way without their ever being joined in memory or on disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "capture/page_cutter.h"
#include "textio/text_files.h"

namespace tavrin {

class PageLines {
 public:
  // Reads channel (open in input mode) through ranges; a range of a rebuilt page reads
  // rebuilt[range.rebuilt] (LF line ends), whose lines tell rebuiltLineEnd as their end.
  PageLines(TextFiles& files, int channel, std::vector<ByteRange> ranges,
            std::vector<std::string> rebuilt = {}, LineEnd rebuiltLineEnd = LineEnd::CrLf);

  // True when every range has been read.
  bool atEnd();
  // The next line, by the line reader's rules; past the last range "Input past end of file".
  std::string readLine();
  // The same into line, false for a line too long to keep, as TextFiles::readLineWithin.
  bool readLineWithin(std::string& line);
  // The same shown in place, valid until the next read (TextFiles::readLineView).
  bool readLineWithin(std::string_view& line);
  LineEnd lastLineEnd() const { return memory_ ? rebuiltLineEnd_ : files_.lastLineEnd(channel_); }
  // "Line too long (line N) while reading NAME" for the line read last.
  TavrinError lineTooLong() { return files_.lineTooLong(channel_); }

 private:
  TextFiles& files_;
  int channel_;
  std::vector<ByteRange> ranges_;
  std::size_t next_ = 0;  // the range to be read after the current one
  bool inRange_ = false;  // the channel stands inside ranges_[next_ - 1]
  std::vector<std::string> rebuilt_;
  LineEnd rebuiltLineEnd_;
  const std::string* memory_ = nullptr;  // the rebuilt page being read, else null
  std::size_t memoryAt_ = 0;             // the next byte of it to read
};

}  // namespace tavrin
