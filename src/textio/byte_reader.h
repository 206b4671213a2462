// Reads the bytes of a file as they are, from a position that may be set: the first bytes
// that tell what a file is, and the input of a binary script.
// Every failure is a TavrinError carrying the fixed message and the file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/buffered_file.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin {

class ByteReader {
 public:
  // Opens the file read-only; a missing file is "File not found".
  ByteReader(FileSystem& fs, const FileName& name, std::size_t bufferSize = kDefaultBufferSize);
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Up to n bytes, fewer without failure when the file is shorter.
  std::string readUpTo(std::size_t n);
  // n bytes, padded with zero bytes when fewer remain; the position moves on by n.
  std::string readBytes(std::size_t n);
  // The 1-based position of the next byte to be read.
  int64_t position() const { return file_.position() + 1; }
  // Reads on from a 1-based position; below 1 is "Bad record number".
  void seek(int64_t position);
  int64_t length();
  const std::string& name() const { return file_.name; }
  // What the file is, to tell it apart from a file about to be written.
  const FileIdentity& identity() const;

 private:
  buffered::BufferedFile file_;
};

// The length of the input a run reads, opened read-only; "-" is standard input. An input
// that can be read in order only (a pipe, standard input, a named pipe) is read to its end
// into a scratch file (FileSystem::openScratch) that stands for its name from then on
// (FileSystem::setStandIn), and the copy's length is given. Failures name the input.
int64_t openInputForRun(FileSystem& fs, const FileName& name);

}  // namespace tavrin
