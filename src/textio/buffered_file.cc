#include "textio/buffered_file.h"

#include <algorithm>
#include <cstring>

namespace tavrin::buffered {

namespace {

// The buffer given back last, kept for the next file that asks for one of its size.
struct Retired {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
};
thread_local Retired retired;

// The longest line end: what a writer in order keeps back when its buffer is full.
constexpr std::size_t kKeptBack = 2;

// A full buffer of a file written in order goes out but for its last bytes, which move to
// its front.
void writeOutKeepingTail(BufferedFile& f) {
  const std::size_t out = f.filled - kKeptBack;
  const int64_t at = f.bufferStart;
  onFile(f, FileAction::Writing, [&](File& file) { file.writeAt(f.buffer.data(), out, at); });
  std::memmove(f.buffer.data(), f.buffer.data() + out, kKeptBack);
  f.bufferStart += static_cast<int64_t>(out);
  f.filled = kKeptBack;
  f.pendingEnd = kKeptBack;
}

void prepareWrite(BufferedFile& f) {
  if (f.pendingWrite) return;
  f.bufferStart = f.position();
  f.filled = 0;
  f.pendingEnd = 0;
  f.cursor = 0;
  f.pendingWrite = true;
}

}  // namespace

ByteBuffer::~ByteBuffer() {
  if (bytes_) {
    retired.bytes = std::move(bytes_);
    retired.size = size_;
  }
}

void ByteBuffer::resize(std::size_t n) {
  if (retired.bytes && retired.size == n) {
    bytes_ = std::move(retired.bytes);
    retired.size = 0;
  } else {
    bytes_.reset(new char[n]);
  }
  size_ = n;
}

void checkName(const FileName& name) {
  if (name.given.empty() || name.given.find('\0') != std::string::npos) {
    throw TavrinError(kBadFileName, fileNote(FileAction::Opening, name.shown));
  }
}

void openForReading(BufferedFile& f, FileSystem& fs, const FileName& name, std::size_t bufferSize) {
  checkName(name);
  f.name = name.shown;
  try {
    f.owned = fs.openInput(name.given);
  } catch (const FileSystemError& e) {
    throw f.error(e.kind(), FileAction::Opening);
  }
  f.file = f.owned.get();
  allocate(f, bufferSize, kMinReadAhead);
}

void allocate(BufferedFile& f, std::size_t bufferSize, std::size_t readAhead) {
  f.writeCapacity = std::max<std::size_t>(bufferSize, 1);
  f.buffer.resize(std::max(f.writeCapacity, readAhead));
}

void refuseSameFile(const BufferedFile& f, const FileIdentity* other, FileAction action) {
  if (other && f.fileIdentity() == *other) {
    throw TavrinError(kFileAlreadyOpen, fileNote(action, f.name));
  }
}

void prepareRead(BufferedFile& f) {
  if (!f.pendingWrite) return;
  writeOut(f);
  f.pendingWrite = false;
  f.cursor = 0;
}

bool refill(BufferedFile& f) {
  f.bufferStart += static_cast<int64_t>(f.cursor);
  f.cursor = 0;
  f.filled = 0;
  f.filled = onFile(f, FileAction::Reading, [&](File& file) {
    return file.readAt(f.buffer.data(), f.buffer.size(), f.bufferStart);
  });
  return f.filled > 0;
}

void writeOut(BufferedFile& f) {
  if (!f.pendingWrite || f.pendingEnd == 0) return;
  std::size_t n = f.pendingEnd;
  int64_t at = f.bufferStart;
  f.bufferStart += static_cast<int64_t>(f.filled);
  f.filled = 0;
  f.pendingEnd = 0;
  onFile(f, FileAction::Writing, [&](File& file) { file.writeAt(f.buffer.data(), n, at); });
}

void writeBytes(BufferedFile& f, std::string_view bytes) {
  if (appendBuffered(f, bytes, {})) return;
  prepareWrite(f);
  const std::size_t capacity = f.writeCapacity;
  while (!bytes.empty()) {
    if (f.filled == capacity) {
      if (f.inOrder && capacity > kKeptBack && f.pendingEnd == f.filled) {
        writeOutKeepingTail(f);
      } else {
        writeOut(f);
      }
    }
    if (f.pendingEnd == 0 && bytes.size() >= capacity) {
      int64_t at = f.bufferStart;
      f.bufferStart += static_cast<int64_t>(bytes.size());
      onFile(f, FileAction::Writing,
             [&](File& file) { file.writeAt(bytes.data(), bytes.size(), at); });
      return;
    }
    std::size_t take = std::min(capacity - f.filled, bytes.size());
    std::memcpy(f.buffer.data() + f.filled, bytes.data(), take);
    f.filled += take;
    f.pendingEnd = std::max(f.pendingEnd, f.filled);
    bytes.remove_prefix(take);
  }
}

void seek(BufferedFile& f, int64_t position, FileAction action) {
  if (position < 1) throw TavrinError(kBadRecordNumber, fileNote(action, f.name));
  int64_t offset = position - 1;
  if (f.pendingWrite && offset >= f.bufferStart &&
      offset <= f.bufferStart + static_cast<int64_t>(f.pendingEnd)) {
    // Within what waits to be written: the next bytes overwrite it in the buffer, and the
    // buffer still goes out in one write.
    f.filled = static_cast<std::size_t>(offset - f.bufferStart);
    return;
  }
  if (!f.pendingWrite && offset >= f.bufferStart &&
      offset <= f.bufferStart + static_cast<int64_t>(f.filled)) {
    // Still within what was read ahead: read on from there.
    f.cursor = static_cast<std::size_t>(offset - f.bufferStart);
    return;
  }
  writeOut(f);
  f.pendingWrite = false;
  f.bufferStart = offset;
  f.filled = 0;
  f.cursor = 0;
}

int64_t length(BufferedFile& f, FileAction action) {
  writeOut(f);
  return onFile(f, action, [](File& file) { return file.length(); });
}

void close(BufferedFile& f, FileAction action) {
  if (!f.owned) return;
  // A failed write out still closes the file (its destructor does).
  std::unique_ptr<File> file = std::move(f.owned);
  writeOut(f);
  f.file = nullptr;
  try {
    file->close();
  } catch (const FileSystemError& e) {
    throw f.error(e.kind(), action);
  }
}

}  // namespace tavrin::buffered
