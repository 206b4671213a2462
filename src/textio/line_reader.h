// Reads a text file line by line: one call gives the next line, or says that none is
// left, with how the line ended, where it began and (for messages) its number. The
// reading rules every format relies on stand here and nowhere else.
// Every failure is a TavrinError carrying the fixed message and the file's name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/tavrin_error.h"
#include "textio/buffered_file.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin {

// The longest line the reader keeps: 1 MiB. A longer line is read to its end all the same.
inline constexpr std::size_t kMaxLineLength = 1024 * 1024;

// How the line read last ended; None for a last line without a line end.
enum class LineEnd { None, CrLf, Cr, Lf };

// What a read gave: a line; a line longer than kMaxLineLength, read to its end and not
// kept; or nothing, for no line is left.
enum class LineRead { Line, TooLong, None };

// Lines end at CR LF, at a CR alone or at a LF alone (so LF CR is two line ends); the
// line end is not part of the line. NUL bytes are dropped wherever they stand, as if they
// were not there. A Ctrl-Z that nothing but Ctrl-Z, NUL, CR and LF bytes follow is the
// end mark: the file ends there. Any other Ctrl-Z is a byte of its line. So no line is
// left when the bytes ahead are only NUL bytes, or NUL bytes and then the end mark.
class LineReader {
 public:
  // Opens the file read-only; a missing file is "File not found".
  LineReader(FileSystem& fs, const FileName& name, std::size_t bufferSize = kDefaultBufferSize);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, shown in place: valid until the next read or seek. Nothing is copied
  // when the line lies whole in the read buffer, as nearly every line does. TooLong
  // leaves line empty.
  LineRead next(std::string_view& line);
  // The same into storage of the caller's, reused.
  LineRead next(std::string& line);
  // The next line, where none left is "Input past end of file" and a line too long its
  // failure.
  std::string nextLine();

  // Passes over the lines ahead that begin with none of the bytes marked in firsts (an
  // empty line begins with none), as long as they lie whole in the read buffer with no
  // NUL or Ctrl-Z in them. How many lines were passed over.
  std::size_t skipLines(const std::array<bool, 256>& firsts);

  LineEnd lineEnd() const { return lineEnd_; }
  // The 1-based position of the first byte of the line read last.
  int64_t lineStart() const { return lineStart_ + 1; }
  // The 1-based position of the next byte to be read.
  int64_t position() const { return file_.position() + 1; }
  // Reads on from a 1-based position; below 1 is "Bad record number".
  void seek(int64_t position);
  int64_t length();
  // The number of the line read last, counting the lines of the file from 1.
  int64_t lineNumber();
  // "Line too long (line N) while reading NAME" for the line read last.
  TavrinError lineTooLong();
  // "Input past end of file while reading NAME".
  TavrinError pastEnd() const;

  const std::string& name() const { return file_.name; }
  // What the file is, to tell it apart from a file about to be written.
  const FileIdentity& identity() const;

 private:
  bool lineAhead();
  bool closingCtrlZAtCursor();
  const char* takeWholeLine(std::size_t& length);
  LineRead readSlowly(std::string& line);

  buffered::BufferedFile file_;
  bool ctrlZMet_ = false;  // the Ctrl-Z that ends the file has been read up to
  // What is known of the Ctrl-Z bytes: one at a file offset below ordinaryCtrlZBelow_
  // has an ordinary byte after it and is part of its line; from closingFrom_ on nothing
  // but end-mark bytes follow, so a Ctrl-Z there ends the file.
  int64_t ordinaryCtrlZBelow_ = 0;
  int64_t closingFrom_ = INT64_MAX;
  int64_t lineStart_ = 0;  // file offset of the first byte of the line read last
  LineEnd lineEnd_ = LineEnd::None;
  std::string lineCopy_;  // a line that could not be shown in the buffer
};

}  // namespace tavrin
