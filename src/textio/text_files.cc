#include "textio/text_files.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/tavrin_error.h"
#include "common/text.h"
#include "textio/file_errors.h"
#include "textio/text_files_channel.h"

namespace tavrin {

using namespace channel_rules;

namespace {

// Writes n bytes at offset, whole or as many as fit before the failure.
void writeAt(Channel& c, const char* data, std::size_t n, int64_t offset) {
  onFile(c, FileAction::Writing, [&](File& f) { f.writeAt(data, n, offset); });
}

// Writes out what waits in the buffer. The buffer is given up first, so that a failed
// write is reported once and not again when the file is closed.
void writeOut(Channel& c) {
  if (!c.pendingWrite || c.pendingEnd == 0) return;
  std::size_t n = c.pendingEnd;
  int64_t at = c.bufferStart;
  c.bufferStart += static_cast<int64_t>(c.filled);
  c.filled = 0;
  c.pendingEnd = 0;
  writeAt(c, c.buffer.data(), n, at);
}

// The common case of a write: a channel already writing, with room in its buffer for the
// bytes and what follows them. False, with nothing done, otherwise.
inline bool appendBuffered(Channel& c, std::string_view bytes, std::string_view after) {
  if (!c.pendingWrite || bytes.size() + after.size() > c.writeCapacity - c.filled) return false;
  char* at = c.buffer.data() + c.filled;
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  if (!after.empty()) std::memcpy(at + bytes.size(), after.data(), after.size());
  c.filled += bytes.size() + after.size();
  c.pendingEnd = std::max(c.pendingEnd, c.filled);
  return true;
}

// The longest line end: what a writer in order keeps back when its buffer is full.
constexpr std::size_t kKeptBack = 2;

// A full buffer of a channel written in order goes out but for its last bytes, which move
// to its front.
void writeOutKeepingTail(Channel& c) {
  const std::size_t out = c.filled - kKeptBack;
  const int64_t at = c.bufferStart;
  writeAt(c, c.buffer.data(), out, at);
  std::memmove(c.buffer.data(), c.buffer.data() + out, kKeptBack);
  c.bufferStart += static_cast<int64_t>(out);
  c.filled = kKeptBack;
  c.pendingEnd = kKeptBack;
}

void prepareWrite(Channel& c) {
  if (c.pendingWrite) return;
  c.bufferStart = c.position();
  c.filled = 0;
  c.pendingEnd = 0;
  c.cursor = 0;
  c.pendingWrite = true;
}

void noteWritten(std::vector<TextFiles::WrittenFile>& written, const std::string& name,
                 int64_t size) {
  if (written.empty() || written.back().name != name) {
    written.push_back({name, size});
  } else {
    written.back().size = size;
  }
}

// The pieces an input read in order is copied in.
constexpr std::size_t kScratchChunk = 64 * 1024;

// The bytes of from, all of them, written into to from offset at on; how many there were.
int64_t copyAll(File& from, File& to, int64_t at, std::vector<char>& chunk,
                const std::string& name) {
  int64_t done = 0;
  for (;;) {
    std::size_t n;
    try {
      n = from.readAt(chunk.data(), chunk.size(), done);
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Reading, name);
    }
    if (n == 0) return done;
    try {
      to.writeAt(chunk.data(), n, at + done);
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Writing, name);
    }
    done += static_cast<int64_t>(n);
  }
}

// The stand-in of an input, opened again: reads go to the copy, which stays open.
class BorrowedFile : public File {
 public:
  explicit BorrowedFile(File& file) : file_(file) {}
  bool readsCopyOf(const File* file) const override { return file == &file_; }
  std::size_t readAt(char* into, std::size_t n, int64_t offset) override {
    return file_.readAt(into, n, offset);
  }
  void writeAt(const char*, std::size_t, int64_t) override {
    throw FileSystemError(FileFailure::Denied);
  }
  int64_t length() override { return file_.length(); }
  void truncate(int64_t) override { throw FileSystemError(FileFailure::Denied); }
  EntryInfo info() override { return file_.info(); }
  void setPermissions(uint32_t) override { throw FileSystemError(FileFailure::Denied); }
  void close() override {}

 private:
  File& file_;
};

bool validName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

}  // namespace

namespace channel_rules {

void prepareRead(Channel& c) {
  if (!c.pendingWrite) return;
  writeOut(c);
  c.pendingWrite = false;
  c.cursor = 0;
}

bool refill(Channel& c) {
  c.bufferStart += static_cast<int64_t>(c.cursor);
  c.cursor = 0;
  c.filled = 0;
  c.filled = onFile(c, FileAction::Reading, [&](File& f) {
    return f.readAt(c.buffer.data(), c.buffer.size(), c.bufferStart);
  });
  return c.filled > 0;
}

}  // namespace channel_rules

TextFiles::TextFiles() : ownFs_(makePosixFileSystem()), fs_(*ownFs_) {}

TextFiles::TextFiles(FileSystem& fs) : fs_(fs) {}

TextFiles::~TextFiles() {
  try {
    closeAll();
  } catch (const TavrinError&) {
    // A failure while closing at the very end has nobody left to report to.
  }
}

TextFiles::Channel& TextFiles::channel(int number) {
  return const_cast<Channel&>(static_cast<const TextFiles*>(this)->channel(number));
}

const TextFiles::Channel& TextFiles::channel(int number) const {
  if (number != 1 && number != 2) throw TavrinError(kBadFileNumber);
  const auto& c = channels_[number - 1];
  if (!c) throw TavrinError(kBadFileNumber);
  return *c;
}

void TextFiles::openFile(const FileName& name, OpenMode mode, int channel, std::size_t bufferSize) {
  if (channel != 1 && channel != 2) throw TavrinError(kBadFileNumber);
  const std::string note = fileNote(FileAction::Opening, name.shown);
  if (channels_[channel - 1]) throw TavrinError(kFileAlreadyOpen, note);
  if (!validName(name.given)) throw TavrinError(kBadFileName, note);

  auto c = std::make_unique<Channel>();
  c->name = name.shown;
  c->mode = mode;
  const auto& other = channels_[2 - channel];
  // A writing channel must never reach the file the other channel has open, under
  // whatever name.
  const auto refuseOtherFile = [&](const FileIdentity& identity) {
    if (other && other->fileIdentity() == identity) throw TavrinError(kFileAlreadyOpen, note);
    // Nor any of the inputs joined into the one read.
    if (isWriting(mode)) {
      if (std::find(inputDevices_.begin(), inputDevices_.end(), identity.device) !=
              inputDevices_.end() &&
          std::find(inputInodes_.begin(), inputInodes_.end(), identity.inode) !=
              inputInodes_.end()) {
        throw TavrinError(kFileAlreadyOpen, note);
      }
    }
  };
  bool made = false;  // by an exclusive create
  try {
    switch (mode) {
      case OpenMode::Input:
      case OpenMode::Binary:
        if (standIn_ && name.given == standInName_) {
          c->owned = std::make_unique<BorrowedFile>(*standIn_);
        } else {
          c->owned = fs_.openInput(name.given);
        }
        break;
      case OpenMode::Fresh:
        c->owned = fs_.createFresh(name.given);
        made = c->owned != nullptr;
        if (!made) c->owned = fs_.openOutput(name.given, WriteOpen::CreateOrKeep);
        break;
      case OpenMode::Output:
      case OpenMode::Append:
        c->owned = fs_.openOutput(name.given, WriteOpen::CreateOrKeep);
        break;
      case OpenMode::Update:
        c->owned = fs_.openOutput(name.given, WriteOpen::Update);
        break;
      case OpenMode::StandardOutput:
        c->owned = fs_.openStandardOutput();
        break;
      case OpenMode::Rebuilt:
        // Checked before anything is made: the file the other channel has open is never
        // the one to be replaced.
        if (other) {
          std::optional<EntryInfo> target = fs_.targetOf(name.given);
          if (target) refuseOtherFile(target->identity);
        }
        c->pending = std::make_unique<PendingFile>(fs_, name.given);
        break;
    }
    c->file = c->pending ? &c->pending->file() : c->owned.get();
    // A file just made by an exclusive create is new and empty: nothing to check or empty.
    if (!made) {
      const EntryInfo info = c->file->info();
      c->identity = info.identity;
      // Checked before anything is emptied.
      if (isWriting(mode)) refuseOtherFile(info.identity);
      const bool empties = mode == OpenMode::Output || mode == OpenMode::Fresh;
      if (empties && info.type == EntryType::File && info.size != 0) c->file->truncate(0);
      if (mode == OpenMode::Append && info.type == EntryType::File) c->bufferStart = info.size;
    }
  } catch (const FileSystemError& e) {
    throw c->error(e.kind(), FileAction::Opening);
  }

  c->inOrder = c->file->inOrderOnly();
  c->writeCapacity = std::max<std::size_t>(bufferSize, 1);
  std::size_t size = c->writeCapacity;
  if (!isWriting(mode) || isBinary(mode)) size = std::max(size, kMinReadAhead);
  if (retired_ && retired_->buffer.size() == size) {
    c->buffer = std::move(retired_->buffer);
  } else {
    c->buffer.resize(size);
  }
  retired_.reset();
  channels_[channel - 1] = std::move(c);
}

bool TextFiles::isOpen(int channel) const {
  return (channel == 1 || channel == 2) && channels_[channel - 1] != nullptr;
}

const std::string& TextFiles::fileName(int channel) const { return this->channel(channel).name; }

void TextFiles::write(int number, std::string_view text) { writeBytes(number, text); }

void TextFiles::writeLine(int number, std::string_view text) { writeLine(number, text, "\r\n"); }

void TextFiles::writeLine(int number, std::string_view text, std::string_view lineEnd) {
  Channel& c = channel(number);
  if (appendBuffered(c, text, lineEnd)) return;
  writeBytes(number, text);
  writeBytes(number, lineEnd);
}

int64_t TextFiles::position(int number) { return channel(number).position() + 1; }

void TextFiles::setPosition(int number, int64_t position) {
  Channel& c = channel(number);
  if (position < 1) {
    FileAction action = isWriting(c.mode) ? FileAction::Writing : FileAction::Reading;
    throw TavrinError(kBadRecordNumber, fileNote(action, c.name));
  }
  c.ctrlZMet = false;
  int64_t offset = position - 1;
  if (c.pendingWrite && offset >= c.bufferStart &&
      offset <= c.bufferStart + static_cast<int64_t>(c.pendingEnd)) {
    // Within what waits to be written: the next bytes overwrite it in the buffer, and the
    // buffer still goes out in one write.
    c.filled = static_cast<std::size_t>(offset - c.bufferStart);
    return;
  }
  if (!c.pendingWrite && offset >= c.bufferStart &&
      offset <= c.bufferStart + static_cast<int64_t>(c.filled)) {
    // Still within what was read ahead: read on from there.
    c.cursor = static_cast<std::size_t>(offset - c.bufferStart);
    return;
  }
  writeOut(c);
  c.pendingWrite = false;
  c.bufferStart = offset;
  c.filled = 0;
  c.cursor = 0;
}

std::string TextFiles::readUpTo(int number, std::size_t n) {
  Channel& c = channel(number);
  if (!isBinary(c.mode)) throw TavrinError(kBadFileMode);
  prepareRead(c);
  std::string out;
  while (out.size() < n) {
    if (c.cursor == c.filled && !refill(c)) break;
    std::size_t take = std::min(n - out.size(), c.filled - c.cursor);
    out.append(c.buffer.data() + c.cursor, take);
    c.cursor += take;
  }
  return out;
}

std::string TextFiles::readBytes(int number, std::size_t n) {
  std::string out = readUpTo(number, n);
  if (out.size() < n) {
    // Past the end: the position moves on by n all the same, and the file is ended.
    Channel& c = channel(number);
    c.bufferStart += static_cast<int64_t>(c.cursor + (n - out.size()));
    c.cursor = 0;
    c.filled = 0;
    out.resize(n, '\0');
  }
  return out;
}

void TextFiles::writeBytes(int number, std::string_view bytes) {
  Channel& c = channel(number);
  if (appendBuffered(c, bytes, {})) return;
  if (!isWriting(c.mode)) throw TavrinError(kBadFileMode);
  prepareWrite(c);
  const std::size_t capacity = c.writeCapacity;
  while (!bytes.empty()) {
    if (c.filled == capacity) {
      if (c.inOrder && capacity > kKeptBack && c.pendingEnd == c.filled) {
        writeOutKeepingTail(c);
      } else {
        writeOut(c);
      }
    }
    if (c.pendingEnd == 0 && bytes.size() >= capacity) {
      int64_t at = c.bufferStart;
      c.bufferStart += static_cast<int64_t>(bytes.size());
      writeAt(c, bytes.data(), bytes.size(), at);
      return;
    }
    std::size_t take = std::min(capacity - c.filled, bytes.size());
    std::memcpy(c.buffer.data() + c.filled, bytes.data(), take);
    c.filled += take;
    c.pendingEnd = std::max(c.pendingEnd, c.filled);
    bytes.remove_prefix(take);
  }
}

int64_t TextFiles::fileLength(int number) {
  Channel& c = channel(number);
  writeOut(c);
  return onFile(c, FileAction::Reading, [](File& f) { return f.length(); });
}

void TextFiles::closeFile(int number) {
  if (!isOpen(number)) return;
  std::unique_ptr<Channel> c = std::move(channels_[number - 1]);
  FileAction action = isWriting(c->mode) ? FileAction::Writing : FileAction::Reading;
  // A failed write out still closes the file (the channel's destructor does), and a
  // Rebuilt file is abandoned either way.
  writeOut(*c);
  if (c->pending) {
    c->pending->abandon();
    return;
  }
  if (written_ && isWriting(c->mode)) {
    // A take-back at the very end leaves the bytes it moved back over in the file.
    const int64_t size =
        onFile(*c, action, [&](File& f) { return c->inOrder ? c->position() : f.length(); });
    noteWritten(*written_, c->name, size);
  }
  onFile(*c, action, [](File& f) { f.close(); });
  std::string().swap(c->lineCopy);
  retired_ = std::move(c);
}

void TextFiles::commitFile(int number) {
  Channel& c = channel(number);
  if (!c.pending) throw TavrinError(kBadFileMode);
  std::unique_ptr<Channel> taken = std::move(channels_[number - 1]);
  writeOut(*taken);
  onFile(*taken, FileAction::Writing, [&](File&) { taken->pending->commit(); });
  if (written_) noteWritten(*written_, taken->pending->hostPath(), taken->position());
}

bool TextFiles::inOrderOnly(int number) { return channel(number).inOrder; }

void TextFiles::openStandardInput(int number) {
  if (number != 1 && number != 2) throw TavrinError(kBadFileNumber);
  if (channels_[number - 1]) throw TavrinError(kFileAlreadyOpen);
  auto c = std::make_unique<Channel>();
  c->name = std::string(kStandardInputName);
  c->mode = OpenMode::Binary;
  try {
    c->owned = fs_.openStandardInput();
  } catch (const FileSystemError& e) {
    throw c->error(e.kind(), FileAction::Opening);
  }
  c->file = c->owned.get();
  c->inOrder = true;
  c->writeCapacity = 1;
  c->buffer.resize(kMinReadAhead);
  channels_[number - 1] = std::move(c);
}

void TextFiles::readIntoScratch(int number, const FileName& fileName) {
  Channel& c = channel(number);
  if (c.mode != OpenMode::Binary || c.position() != 0) throw TavrinError(kBadFileMode);
  const std::string name = c.name;
  std::unique_ptr<File> copy;
  try {
    copy = fs_.openScratch();
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Opening, name);
  }
  std::vector<char> chunk(kScratchChunk);
  copyAll(*c.file, *copy, 0, chunk, name);
  closeFile(number);
  standIn_ = std::move(copy);
  standInName_ = fileName.given;
  inputEnds_.clear();
  inputInodes_.clear();
  inputDevices_.clear();
  openFile(fileName, OpenMode::Binary, number);
}

void TextFiles::joinInputs(int number, std::size_t count,
                           const std::function<std::string(std::size_t)>& nameOf,
                           const FileName& as) {
  if (number != 1 && number != 2) throw TavrinError(kBadFileNumber);
  if (channels_[number - 1]) throw TavrinError(kFileAlreadyOpen);
  std::unique_ptr<File> joined;
  try {
    joined = fs_.openScratch();
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Opening, as.shown);
  }
  std::vector<char> chunk(kScratchChunk);
  std::vector<int64_t> ends;
  std::vector<uint64_t> inodes, devices;
  ends.reserve(count);
  inodes.reserve(count);
  int64_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = nameOf(i);
    std::unique_ptr<File> input;
    try {
      input = fs_.openInput(name);
      const FileIdentity identity = input->info().identity;
      inodes.push_back(identity.inode);
      if (std::find(devices.begin(), devices.end(), identity.device) == devices.end()) {
        devices.push_back(identity.device);
      }
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Opening, name);
    }
    const int64_t length = copyAll(*input, *joined, at, chunk, name);
    at += length;
    // A last line without its line end gets one, so that it stays a line of its input.
    char last = '\n';
    if (length > 0) joined->readAt(&last, 1, at - 1);
    if (last != '\n' && last != '\r') {
      try {
        joined->writeAt("\r\n", 2, at);
      } catch (const FileSystemError& e) {
        throw FileError(e.kind(), FileAction::Writing, name);
      }
      at += 2;
    }
    ends.push_back(at + 1);
  }
  standIn_ = std::move(joined);
  standInName_ = as.given;
  inputEnds_ = std::move(ends);
  inputInodes_ = std::move(inodes);
  inputDevices_ = std::move(devices);
  openFile(as, OpenMode::Binary, number);
}

const std::vector<int64_t>& TextFiles::inputEnds(int number) const {
  static const std::vector<int64_t> kNone;
  const Channel& c = channel(number);
  return standIn_ && c.file != nullptr && c.owned && c.owned->readsCopyOf(standIn_.get())
             ? inputEnds_
             : kNone;
}

const std::vector<TextFiles::WrittenFile>& TextFiles::writtenFiles() const {
  static const std::vector<WrittenFile> kNone;
  return written_ ? *written_ : kNone;
}

const std::string& TextFiles::rebuiltName(int number) const {
  const Channel& c = channel(number);
  if (!c.pending) throw TavrinError(kBadFileMode);
  return c.pending->hostPath();
}

bool TextFiles::replacesExisting(int number) const {
  const Channel& c = channel(number);
  return c.pending && c.pending->replaces();
}

void TextFiles::closeAll() {
  // Both channels are closed even when the first fails; the first failure is reported.
  try {
    closeFile(1);
  } catch (const TavrinError&) {
    try {
      closeFile(2);
    } catch (const TavrinError&) {
    }
    throw;
  }
  closeFile(2);
}

void TextFiles::deleteFile(const std::string& name) {
  const std::string note = fileNote(FileAction::Deleting, name);
  if (!validName(name)) throw TavrinError(kBadFileName, note);
  try {
    if (std::optional<EntryInfo> found = fs_.entryOf(name)) {
      for (const auto& c : channels_) {
        if (c && c->fileIdentity() == found->identity) throw TavrinError(kFileAlreadyOpen, note);
      }
    }
    fs_.removeFile(name);
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Deleting, name);
  }
}

bool TextFiles::sameFileAsOpen(const std::string& name, int channel) const {
  if (!isOpen(channel) || !validName(name)) return false;
  std::optional<EntryInfo> target = fs_.targetOf(name);
  if (!target) return false;
  try {
    return target->identity == channels_[channel - 1]->fileIdentity();
  } catch (const FileSystemError&) {
    return false;  // a file that cannot say what it is cannot be shown to be that one
  }
}

}  // namespace tavrin
