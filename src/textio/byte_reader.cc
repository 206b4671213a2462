/*
 * Serves file bytes through a shared buffer: readUpTo drains and refills it, and readBytes adds
 * zero padding on top. openInputForRun yields an input's length, first copying an in-order stream
 * to a scratch file registered under its name. It therefore has to run before a ByteReader opens
 * such a name.
 */
#include "textio/byte_reader.h"

#include "textio/joined_inputs.h"

#include <algorithm>
#include <vector>

namespace tavrin {

using namespace buffered;

ByteReader::ByteReader(FileSystem& fs, const FileName& name, std::size_t bufferSize) {
  openForReading(file_, fs, name, bufferSize);
}

std::string ByteReader::readUpTo(std::size_t n) {
  BufferedFile& f = file_;
  std::string out;
  while (out.size() < n) {
    if (f.cursor == f.filled && !refill(f)) break;
    std::size_t take = std::min(n - out.size(), f.filled - f.cursor);
    out.append(f.buffer.data() + f.cursor, take);
    f.cursor += take;
  }
  return out;
}

std::string ByteReader::readBytes(std::size_t n) {
  std::string out = readUpTo(n);
  if (out.size() < n) {
    BufferedFile& f = file_;
    // Steps over the missing bytes too: reading 16 from a 10-byte file leaves bufferStart at 10
    // after the failed refill, then 16, so position() gives 17.
    f.bufferStart += static_cast<int64_t>(f.cursor + (n - out.size()));
    f.cursor = 0;
    f.filled = 0;
    out.resize(n, '\0');
  }
  return out;
}

void ByteReader::seek(int64_t position) { buffered::seek(file_, position, FileAction::Reading); }

int64_t ByteReader::length() { return buffered::length(file_, FileAction::Reading); }

const FileIdentity& ByteReader::identity() const {
  try {
    return file_.fileIdentity();
  } catch (const FileSystemError& e) {
    throw file_.error(e.kind(), FileAction::Reading);
  }
}

int64_t openInputForRun(FileSystem& fs, const FileName& name) {
  checkName(name);
  std::unique_ptr<File> input;
  bool inOrder = false;
  try {
    input = name.given == kStandardInputName ? fs.openStandardInput() : fs.openInput(name.given);
    inOrder = input->inOrderOnly();
    // Returning closes this handle; only the length survives.
    if (!inOrder) return input->length();
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Opening, name.shown);
  }
  std::unique_ptr<File> copy;
  try {
    copy = fs.openScratch();
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Opening, name.shown);
  }
  std::vector<char> chunk(kCopyChunk);
  const int64_t at = copyInto(*input, *copy, 0, chunk, name.shown);
  fs.setStandIn(name.given, std::move(copy));
  return at;
}

}  // namespace tavrin
