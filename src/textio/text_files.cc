#include "textio/text_files.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/byte_search.h"
#include "common/tavrin_error.h"
#include "common/text.h"
#include "textio/file_errors.h"

namespace tavrin {
namespace {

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

// The first CR, LF, NUL or Ctrl-Z in [p, end), end when there is none: the bytes that stop
// the scan of a line, found in one pass.
const char* findLineSpecial(const char* p, const char* end) {
  return findAnyOf<kCr, kLf, kNul, kCtrlZ>(p, end);
}

// The bytes that may follow a Ctrl-Z that marks the end of the file: more Ctrl-Z, NUL
// padding and line ends.
bool isEndMarkByte(char b) { return b == kCtrlZ || b == kNul || b == kCr || b == kLf; }

bool isWriting(OpenMode mode) { return mode != OpenMode::Input && mode != OpenMode::Binary; }
// Text modes that only write: reading lines from them is refused.
bool writesOnly(OpenMode mode) {
  return mode == OpenMode::Output || mode == OpenMode::Append || mode == OpenMode::Fresh;
}
bool isBinary(OpenMode mode) {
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

}  // namespace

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
  ByteBuffer buffer;
  std::size_t writeCapacity = 0;  // the size asked for: writes go out in pieces of it
  int64_t bufferStart = 0;
  std::size_t filled = 0;
  std::size_t pendingEnd = 0;
  std::size_t cursor = 0;
  bool pendingWrite = false;
  bool ctrlZMet = false;  // the Ctrl-Z that ends the file has been read up to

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

namespace {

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

void prepareRead(Channel& c) {
  if (!c.pendingWrite) return;
  writeOut(c);
  c.pendingWrite = false;
  c.cursor = 0;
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

void prepareWrite(Channel& c) {
  if (c.pendingWrite) return;
  c.bufferStart = c.position();
  c.filled = 0;
  c.pendingEnd = 0;
  c.cursor = 0;
  c.pendingWrite = true;
}

// Reads ahead from the position; false at the end of the file.
bool refill(Channel& c) {
  c.bufferStart += static_cast<int64_t>(c.cursor);
  c.cursor = 0;
  c.filled = 0;
  c.filled = onFile(c, FileAction::Reading, [&](File& f) {
    return f.readAt(c.buffer.data(), c.buffer.size(), c.bufferStart);
  });
  return c.filled > 0;
}

// Offset of the first CR, LF, NUL or Ctrl-Z at or after the cursor, filled when none.
std::size_t nextLineSpecial(const Channel& c) {
  const char* data = c.buffer.data();
  return static_cast<std::size_t>(findLineSpecial(data + c.cursor, data + c.filled) - data);
}

// Reads up to n bytes at offset into out without touching the channel's buffer; 0 at
// the end of the file.
std::size_t readAside(Channel& c, char* out, std::size_t n, int64_t offset) {
  return onFile(c, FileAction::Reading, [&](File& f) { return f.readAt(out, n, offset); });
}

// True when the Ctrl-Z at the cursor ends the file: nothing but end-mark bytes follow
// it. The answer is remembered for the bytes it covers, so a run of Ctrl-Z bytes is
// looked past once, not once per byte.
bool closingCtrlZAtCursor(Channel& c) {
  const int64_t at = c.bufferStart + static_cast<int64_t>(c.cursor);
  if (at < c.ordinaryCtrlZBelow) return false;
  if (at >= c.closingFrom) return true;
  for (std::size_t i = c.cursor + 1; i < c.filled; ++i) {
    if (!isEndMarkByte(c.buffer[i])) {
      c.ordinaryCtrlZBelow = c.bufferStart + static_cast<int64_t>(i);
      return false;
    }
  }
  std::vector<char> aside(kMinReadAhead);
  int64_t offset = c.bufferStart + static_cast<int64_t>(c.filled);
  for (;;) {
    std::size_t got = readAside(c, aside.data(), aside.size(), offset);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      if (!isEndMarkByte(aside[i])) {
        c.ordinaryCtrlZBelow = offset + static_cast<int64_t>(i);
        return false;
      }
    }
    offset += static_cast<int64_t>(got);
  }
  c.closingFrom = at;
  return true;
}

// Moves the cursor past NUL bytes, which count as not there. False when the input has
// no line left: its end, or the Ctrl-Z that ends it.
bool lineAhead(Channel& c) {
  if (c.ctrlZMet) return false;
  for (;;) {
    if (c.cursor == c.filled && !refill(c)) return false;
    const char b = c.buffer[c.cursor];
    if (b == kNul) {
      ++c.cursor;
      continue;
    }
    if (b == kCtrlZ && closingCtrlZAtCursor(c)) {
      c.ctrlZMet = true;
      return false;
    }
    return true;
  }
}

// Adds n bytes to the line while it fits in kMaxLineLength; beyond that the line is
// given up and only read on to its end.
inline void keep(std::string& line, bool& tooLong, const char* bytes, std::size_t n) {
  if (tooLong) return;
  if (line.size() + n > kMaxLineLength) {
    tooLong = true;
    std::string().swap(line);
    return;
  }
  line.append(bytes, n);
}

// Counts the lines that end before file offset `end`, by the reading rules: CR LF, CR
// and LF each end one, NUL bytes are not there.
int64_t linesBefore(Channel& c, int64_t end) {
  std::vector<char> aside(kMinReadAhead);
  int64_t lines = 0;
  bool afterCr = false;
  for (int64_t offset = 0; offset < end;) {
    const auto want = static_cast<std::size_t>(std::min<int64_t>(end - offset, aside.size()));
    const std::size_t got = readAside(c, aside.data(), want, offset);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char b = aside[i];
      if (b == kCr) {
        ++lines;
        afterCr = true;
      } else if (b == kLf) {
        if (!afterCr) ++lines;
        afterCr = false;
      } else if (b != kNul) {
        afterCr = false;
      }
    }
    offset += static_cast<int64_t>(got);
  }
  return lines;
}

bool validName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

}  // namespace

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
  bool made = false;  // by an exclusive create
  try {
    switch (mode) {
      case OpenMode::Input:
      case OpenMode::Binary:
        c->owned = fs_.openInput(name.given);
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
      case OpenMode::Rebuilt:
        // Checked before anything is made: the file the other channel has open, under
        // whatever name, is never the one to be replaced.
        if (other) {
          std::optional<EntryInfo> target = fs_.targetOf(name.given);
          if (target && target->identity == other->fileIdentity()) {
            throw TavrinError(kFileAlreadyOpen, note);
          }
        }
        c->pending = std::make_unique<PendingFile>(fs_, name.given);
        break;
    }
    c->file = c->pending ? &c->pending->file() : c->owned.get();
    // A file just made by an exclusive create is new and empty: nothing to check or empty.
    if (!made) {
      const EntryInfo info = c->file->info();
      c->identity = info.identity;
      // A writing channel must never reach the file the other channel has open, under
      // whatever name; checked before anything is emptied.
      if (isWriting(mode) && other && other->fileIdentity() == info.identity) {
        throw TavrinError(kFileAlreadyOpen, note);
      }
      const bool empties = mode == OpenMode::Output || mode == OpenMode::Fresh;
      if (empties && info.type == EntryType::File && info.size != 0) c->file->truncate(0);
      if (mode == OpenMode::Append && info.type == EntryType::File) c->bufferStart = info.size;
    }
  } catch (const FileSystemError& e) {
    throw c->error(e.kind(), FileAction::Opening);
  }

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

std::string TextFiles::readLine(int number) {
  std::string line;
  if (!readLineWithin(number, line)) throw lineTooLong(number);
  return line;
}

bool TextFiles::readLineWithin(int number, std::string& line) {
  Channel& c = channel(number);
  if (writesOnly(c.mode)) throw TavrinError(kBadFileMode);
  prepareRead(c);
  line.clear();
  if (!lineAhead(c)) throw TavrinError(kInputPastEnd, fileNote(FileAction::Reading, c.name));
  c.lineStart = c.bufferStart + static_cast<int64_t>(c.cursor);
  c.lineEnd = LineEnd::None;

  bool tooLong = false;
  for (;;) {
    if (c.cursor == c.filled && !refill(c)) break;  // a last line without a line end
    const std::size_t special = nextLineSpecial(c);
    if (special > c.cursor) {
      keep(line, tooLong, c.buffer.data() + c.cursor, special - c.cursor);
      c.cursor = special;
      if (special == c.filled) continue;
    }
    const char b = c.buffer[c.cursor];
    if (b == kCtrlZ) {
      if (closingCtrlZAtCursor(c)) {
        c.ctrlZMet = true;  // the end mark and what follows it are never read
        break;
      }
      keep(line, tooLong, &b, 1);  // any other Ctrl-Z is a byte of the line
      ++c.cursor;
      continue;
    }
    ++c.cursor;
    if (b == kNul) continue;  // dropped as if it were not there
    if (b == kLf) {
      c.lineEnd = LineEnd::Lf;
      break;
    }
    // A CR ends the line and takes a LF right after it along, NUL bytes between the two
    // not counting.
    c.lineEnd = LineEnd::Cr;
    for (;;) {
      if (c.cursor == c.filled && !refill(c)) break;
      if (c.buffer[c.cursor] == kNul) {
        ++c.cursor;
        continue;
      }
      if (c.buffer[c.cursor] == kLf) {
        ++c.cursor;
        c.lineEnd = LineEnd::CrLf;
      }
      break;
    }
    break;
  }
  return !tooLong;
}

std::string_view TextFiles::readLineView(int number) {
  std::string_view line;
  if (!readLineWithin(number, line)) throw lineTooLong(number);
  return line;
}

bool TextFiles::readLineWithin(int number, std::string_view& line) {
  Channel& c = channel(number);
  if (!writesOnly(c.mode) && !c.pendingWrite && !c.ctrlZMet && c.cursor < c.filled) {
    // A line that lies whole in the buffer, its line end included, with no NUL or Ctrl-Z
    // in it, is shown where it stands; anything else is read by the rules in full.
    const char* data = c.buffer.data();
    const char* begin = data + c.cursor;
    const char* end = data + c.filled;
    const char* special = findLineSpecial(begin, end);
    const auto length = static_cast<std::size_t>(special - begin);
    if (special < end && length <= kMaxLineLength &&
        (*special == kLf || (*special == kCr && special + 1 < end && special[1] != kNul))) {
      c.lineStart = c.bufferStart + static_cast<int64_t>(c.cursor);
      c.cursor += length + 1;
      if (*special == kLf) {
        c.lineEnd = LineEnd::Lf;
      } else if (special[1] == kLf) {
        c.lineEnd = LineEnd::CrLf;
        ++c.cursor;
      } else {
        c.lineEnd = LineEnd::Cr;
      }
      line = {begin, length};
      return true;
    }
  }
  const bool kept = readLineWithin(number, c.lineCopy);
  line = c.lineCopy;
  return kept;
}

std::size_t TextFiles::skipLines(int number, const std::array<bool, 256>& firsts) {
  Channel& c = channel(number);
  if (writesOnly(c.mode) || c.pendingWrite || c.ctrlZMet) return 0;
  const char* data = c.buffer.data();
  const char* end = data + c.filled;
  std::size_t skipped = 0;
  for (;;) {
    const char* begin = data + c.cursor;
    if (begin == end || firsts[static_cast<unsigned char>(*begin)]) break;
    const char* special = findLineSpecial(begin, end);
    // A NUL, a Ctrl-Z or a CR whose next byte is not in the buffer: read by the rules.
    const bool cr = special < end && *special == kCr && special + 1 < end && special[1] != kNul;
    if (!(special < end && *special == kLf) && !cr) break;
    if (static_cast<std::size_t>(special - begin) > kMaxLineLength) break;
    c.lineStart = c.bufferStart + static_cast<int64_t>(c.cursor);
    c.lineEnd = !cr ? LineEnd::Lf : special[1] == kLf ? LineEnd::CrLf : LineEnd::Cr;
    c.cursor = static_cast<std::size_t>(special - data) + (c.lineEnd == LineEnd::CrLf ? 2 : 1);
    ++skipped;
  }
  return skipped;
}

LineEnd TextFiles::lastLineEnd(int channel) const { return this->channel(channel).lineEnd; }

TavrinError TextFiles::lineTooLong(int number) {
  Channel& c = channel(number);
  const int64_t line = linesBefore(c, c.lineStart) + 1;
  return TavrinError(std::string(kLineTooLong) + " (line " + std::to_string(line) + ")",
                     fileNote(FileAction::Reading, c.name));
}

bool TextFiles::atEnd(int number) {
  Channel& c = channel(number);
  if (writesOnly(c.mode)) throw TavrinError(kBadFileMode);
  prepareRead(c);
  if (c.mode != OpenMode::Input) return c.cursor == c.filled && !refill(c);
  return !lineAhead(c);
}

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
    if (c.filled == capacity) writeOut(c);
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
