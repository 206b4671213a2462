// Writes a text file through a buffer: lines that end in CR LF (or a line end of the
// caller's), bytes as they are, and a position that may be moved back over what was
// written. The file-system seam decides how the name is opened.
// Every failure is a TavrinError carrying the fixed message and the file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/buffered_file.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin {

enum class WriteMode {
  Replace,  // a file emptied, or made when missing
  // A file the run makes anew, one of many (the page files): made with one exclusive
  // create where the directory has nothing of that name in any case (see
  // FileSystem::createFresh), otherwise opened and emptied as Replace.
  Fresh,
  Update,          // the bytes of an existing file, written where the position is; never shortened
  StandardOutput,  // the process's standard output, in order (the name only names it)
};

class TextWriter {
 public:
  // Opens the name as mode says. notThis, when given, is the identity of a file being
  // read: a name that reaches it is "File already open", before anything is emptied.
  TextWriter(FileSystem& fs, const FileName& name, WriteMode mode,
             std::size_t bufferSize = kDefaultBufferSize, const FileIdentity* notThis = nullptr);
  // Closes the file, writing out what is buffered; a failure then is not reported.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void write(std::string_view text) { buffered::writeBytes(file_, text); }
  void writeLine(std::string_view text) { writeLine(text, "\r\n"); }
  // The same with another line end (the filtered text takes its capture's).
  void writeLine(std::string_view text, std::string_view lineEnd) {
    if (buffered::appendBuffered(file_, text, lineEnd)) return;
    buffered::writeBytes(file_, text);
    buffered::writeBytes(file_, lineEnd);
  }
  // The line first + rest, written without joining them first.
  void writeLine(std::string_view first, std::string_view rest, std::string_view lineEnd) {
    if (!buffered::appendBuffered(file_, first, {})) buffered::writeBytes(file_, first);
    writeLine(rest, lineEnd);
  }
  // The 1-based position of the next byte to be written, buffered bytes included.
  int64_t position() const { return file_.position() + 1; }
  // Writes on from a 1-based position; below 1 is "Bad record number".
  void seek(int64_t position);
  int64_t length();
  // Writes out what is buffered and closes the file, reporting a failure.
  void close();
  const std::string& name() const { return file_.name; }
  // No regular file (a pipe, a terminal, a device): it is written in order only, and what
  // went out cannot be written again (a line end just written can still be taken back).
  bool inOrderOnly() const { return file_.inOrder; }

 private:
  FileSystem& fs_;
  buffered::BufferedFile file_;
};

// Removes a file the run wrote; a directory is refused, and so is the file being read
// (notThis, when given). Failures name the file.
void deleteFile(FileSystem& fs, const std::string& name, const FileIdentity* notThis = nullptr);

}  // namespace tavrin
