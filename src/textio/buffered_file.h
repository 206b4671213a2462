// What the typed files share: an open file of the seam with one buffer for reading and
// writing, 0-based positions that count buffered bytes, and the steps on them. The line
// reader, the byte reader, the text writer and the rebuilt file each hold one.
// Included only by the typed files' own sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/tavrin_error.h"
#include "textio/file_errors.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin::buffered {

// Reads go through at least this much read-ahead, whatever buffer size was asked for:
// nothing a caller can see depends on it, and long inputs are read far faster.
constexpr std::size_t kMinReadAhead = 64 * 1024;

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kCtrlZ = 26;

// The buffer's bytes are always written before they are read, so they are not cleared
// when it is made (a page file's 64 KB, thousands of times in a wrap).
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ~ByteBuffer();
  // A buffer of n bytes: the one given back last when it has that size (a wrap opens
  // thousands of page files one after another), a new one otherwise.
  void resize(std::size_t n);
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  char& operator[](std::size_t i) { return bytes_[i]; }
  char operator[](std::size_t i) const { return bytes_[i]; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

struct BufferedFile {
  std::unique_ptr<File> owned;
  File* file = nullptr;  // owned, or the rebuilt file's temporary file
  std::string name;      // as the program shows it
  // Looked up when first needed: a file just made by an exclusive create is no other file.
  mutable std::optional<FileIdentity> identity;

  // While pendingWrite, buffer[0, pendingEnd) waits to be written at bufferStart and the
  // next byte written goes to buffer[filled] (filled is below pendingEnd after a move back
  // within the buffer); otherwise it holds the file's bytes read ahead from bufferStart and
  // cursor is the next one to read.
  ByteBuffer buffer;
  std::size_t writeCapacity = 0;  // the size asked for: writes go out in pieces of it
  int64_t bufferStart = 0;
  std::size_t filled = 0;
  std::size_t pendingEnd = 0;
  std::size_t cursor = 0;
  bool pendingWrite = false;
  // Written in order only (a pipe, standard output): a full buffer keeps its last bytes
  // back, so that a line end just written can still be taken back.
  bool inOrder = false;

  int64_t position() const {
    return bufferStart + static_cast<int64_t>(pendingWrite ? filled : cursor);
  }
  FileError error(FileFailure kind, FileAction action) const { return {kind, action, name}; }
  // Failures of the file system propagate as FileSystemError.
  const FileIdentity& fileIdentity() const {
    if (!identity) identity = file->info().identity;
    return *identity;
  }
};

// Runs a call of the file system on the file; its failure becomes the program's, naming it.
template <class Call>
auto onFile(const BufferedFile& f, FileAction action, Call&& call) {
  try {
    return call(*f.file);
  } catch (const FileSystemError& e) {
    throw f.error(e.kind(), action);
  }
}

// "Bad file name" for a name no file can have.
void checkName(const FileName& name);
// Opens the name read-only into f, with a buffer of at least kMinReadAhead bytes.
void openForReading(BufferedFile& f, FileSystem& fs, const FileName& name, std::size_t bufferSize);
// Gives f its buffer: writes go out in pieces of bufferSize, reads read ahead as far as
// the larger of it and readAhead.
void allocate(BufferedFile& f, std::size_t bufferSize, std::size_t readAhead);
// "File already open" when f is the file of `other`, under whatever name.
void refuseSameFile(const BufferedFile& f, const FileIdentity* other, FileAction action);

// Writes out what waits in the buffer, before the file turns from writing to reading.
void prepareRead(BufferedFile& f);
// Reads ahead from the position; false at the end of the file.
bool refill(BufferedFile& f);
// Writes out what waits in the buffer. The buffer is given up first, so that a failed
// write is reported once and not again when the file is closed.
void writeOut(BufferedFile& f);
// Writes bytes at the position, through the buffer.
void writeBytes(BufferedFile& f, std::string_view bytes);
// The common case of a write: a file already writing, with room in its buffer for the
// bytes and what follows them. False, with nothing done, otherwise.
inline bool appendBuffered(BufferedFile& f, std::string_view bytes, std::string_view after) {
  if (!f.pendingWrite || bytes.size() + after.size() > f.writeCapacity - f.filled) return false;
  char* at = f.buffer.data() + f.filled;
  if (!bytes.empty()) std::char_traits<char>::copy(at, bytes.data(), bytes.size());
  // After a line, its line end: one or two bytes, not worth a call of memcpy.
  if (after.size() <= 2) {
    if (!after.empty()) at[bytes.size()] = after[0];
    if (after.size() == 2) at[bytes.size() + 1] = after[1];
  } else {
    std::char_traits<char>::copy(at + bytes.size(), after.data(), after.size());
  }
  f.filled += bytes.size() + after.size();
  if (f.filled > f.pendingEnd) f.pendingEnd = f.filled;
  return true;
}
// Moves to the 1-based position; below 1 is "Bad record number", past the end is allowed.
void seek(BufferedFile& f, int64_t position, FileAction action);
int64_t length(BufferedFile& f, FileAction action);
// Writes out and closes the file, reporting the first failure.
void close(BufferedFile& f, FileAction action);

}  // namespace tavrin::buffered
