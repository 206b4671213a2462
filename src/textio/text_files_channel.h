// What the two halves of TextFiles share: a channel's state (its file, its one buffer
// for reading and writing, what is known of its Ctrl-Z bytes and of the line read last)
// and the few steps on it that both the channel rules and the line reading take.
// Included only by text_files.cc and line_reading.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/tavrin_error.h"
#include "textio/file_errors.h"
#include "textio/text_files.h"

namespace tavrin::channel_rules {

// Messages for a program that addresses a channel it should not; no user input leads
// to them.
constexpr const char* kBadFileNumber = "Bad file number";
constexpr const char* kBadFileMode = "Bad file mode";

// Reads go through at least this much read-ahead, whatever buffer size was asked for:
// nothing a caller can see depends on it, and long inputs are read far faster.
constexpr std::size_t kMinReadAhead = 64 * 1024;

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kCtrlZ = 26;

inline bool isWriting(OpenMode mode) { return mode != OpenMode::Input && mode != OpenMode::Binary; }
// Text modes that only write: reading lines from them is refused.
inline bool writesOnly(OpenMode mode) {
  return mode == OpenMode::Output || mode == OpenMode::Append || mode == OpenMode::Fresh ||
         mode == OpenMode::StandardOutput;
}
inline bool isBinary(OpenMode mode) {
  return mode == OpenMode::Binary || mode == OpenMode::Update || mode == OpenMode::Rebuilt;
}

// A channel's buffer: its bytes are always written before they are read, so they are not
// cleared when it is made (a page file's 64 KB, thousands of times in a wrap).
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
  void resize(std::size_t n) {
    bytes_.reset(new char[n]);
    size_ = n;
  }
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  char& operator[](std::size_t i) { return bytes_[i]; }
  char operator[](std::size_t i) const { return bytes_[i]; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace tavrin::channel_rules

namespace tavrin {

struct TextFiles::Channel {
  std::unique_ptr<File> owned;
  std::unique_ptr<PendingFile> pending;  // Rebuilt mode
  File* file = nullptr;                  // the one of the two that is set
  std::string name;                      // as the program shows it
  OpenMode mode = OpenMode::Input;
  // Looked up when first needed: a file just made by an exclusive create is no other file.
  mutable std::optional<FileIdentity> identity;

  // One buffer serves reading and writing. While pendingWrite, buffer[0, pendingEnd) waits
  // to be written at bufferStart and the next byte written goes to buffer[filled] (filled
  // is below pendingEnd after a move back within the buffer); otherwise it holds the file's
  // bytes read ahead from bufferStart and cursor is the next one to read.
  channel_rules::ByteBuffer buffer;
  std::size_t writeCapacity = 0;  // the size asked for: writes go out in pieces of it
  int64_t bufferStart = 0;
  std::size_t filled = 0;
  std::size_t pendingEnd = 0;
  std::size_t cursor = 0;
  bool pendingWrite = false;
  bool ctrlZMet = false;  // the Ctrl-Z that ends the file has been read up to
  // Written in order only (a pipe, standard output): a full buffer keeps its last bytes
  // back, so that a line end just written can still be taken back.
  bool inOrder = false;

  // What is known of the Ctrl-Z bytes of an input: one at a file offset below
  // ordinaryCtrlZBelow has an ordinary byte after it and is part of its line; from
  // closingFrom on nothing but end-mark bytes follow, so a Ctrl-Z there ends the file.
  int64_t ordinaryCtrlZBelow = 0;
  int64_t closingFrom = INT64_MAX;

  int64_t lineStart = 0;  // file offset of the first byte of the line read last
  LineEnd lineEnd = LineEnd::None;

  std::string lineCopy;  // a line that readLineView could not show in the buffer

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

}  // namespace tavrin

namespace tavrin::channel_rules {

using Channel = TextFiles::Channel;

// Runs a call of the file system on the channel's file; its failure becomes the
// program's, naming the file.
template <class Call>
auto onFile(const Channel& c, FileAction action, Call&& call) {
  try {
    return call(*c.file);
  } catch (const FileSystemError& e) {
    throw c.error(e.kind(), action);
  }
}

// Writes out what waits in the buffer, before the channel turns from writing to reading.
void prepareRead(Channel& c);
// Reads ahead from the position; false at the end of the file.
bool refill(Channel& c);

}  // namespace tavrin::channel_rules
