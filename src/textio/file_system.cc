#include "textio/file_system.h"

#include <algorithm>

namespace tavrin {
namespace {

// Where the temporary file of a rebuilt file is made: beside it, so that the final move
// stays within one directory.
std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

constexpr int kTemporaryAttempts = 1000;

}  // namespace

std::unique_ptr<File> FileSystem::openStandardOutput() {
  throw FileSystemError(FileFailure::Unavailable);
}

void FileSystem::forEachEntry(const std::string& dir,
                              const std::function<void(std::string_view)>& take) {
  for (const std::string& name : list(dir)) take(name);
}

std::unique_ptr<File> FileSystem::openStandardInput() {
  throw FileSystemError(FileFailure::Unavailable);
}

FileSystem::FileSystem() : resolver_(*this) {}

void FileSystem::noteWritten(const std::string& name, int64_t size) {
  if (!written_) return;
  if (written_->empty() || written_->back().name != name) {
    written_->push_back({name, size});
  } else {
    written_->back().size = size;
  }
}

const std::vector<WrittenFile>& FileSystem::writtenFiles() const {
  static const std::vector<WrittenFile> kNone;
  return written_ ? *written_ : kNone;
}
FileSystem::~FileSystem() = default;

namespace {

// The stand-in of an input, opened again: reads go to the copy, which stays open.
class BorrowedFile : public File {
 public:
  explicit BorrowedFile(File& file) : file_(file) {}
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

}  // namespace

void FileSystem::setStandIn(const std::string& given, std::unique_ptr<File> copy) {
  setStandIn(given, std::move(copy), {});
}

void FileSystem::setStandIn(const std::string& given, std::unique_ptr<File> copy,
                            JoinedInputs joined) {
  standIn_ = std::move(copy);
  standInName_ = given;
  joined_ = std::move(joined);
}

const std::vector<int64_t>& FileSystem::inputEndsOf(const std::string& given) const {
  static const std::vector<int64_t> kNone;
  return standIn_ && given == standInName_ ? joined_.ends : kNone;
}

bool FileSystem::isJoinedInput(const FileIdentity& identity) const {
  const auto has = [](const std::vector<uint64_t>& v, uint64_t x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  return has(joined_.devices, identity.device) && has(joined_.inodes, identity.inode);
}

std::unique_ptr<File> FileSystem::openInput(const std::string& name) {
  if (standIn_ && name == standInName_) return std::make_unique<BorrowedFile>(*standIn_);
  return openRead(resolver_.resolve(name));
}

std::unique_ptr<File> FileSystem::openOutput(const std::string& name, WriteOpen how) {
  const std::string hostPath = resolver_.resolve(name);
  std::unique_ptr<File> file = openWrite(hostPath, how);
  if (how != WriteOpen::Update) resolver_.noteCreated(hostPath);
  return file;
}

std::unique_ptr<File> FileSystem::createFresh(const std::string& name) {
  if (!resolver_.noVariantListed(name)) return nullptr;
  try {
    return openWrite(name, WriteOpen::CreateNew);
  } catch (const FileSystemError&) {
    // Taken the usual way, which finds what is there or meets the same failure.
    return nullptr;
  }
}

void FileSystem::removeFile(const std::string& name) {
  const std::string hostPath = resolver_.resolve(name);
  std::optional<EntryInfo> found = entry(hostPath);
  if (found && found->type == EntryType::Directory) throw FileSystemError(FileFailure::NotAFile);
  remove(hostPath);
  resolver_.noteRemoved(hostPath);
}

std::optional<EntryInfo> FileSystem::entryOf(const std::string& name) {
  return entry(resolver_.resolve(name));
}

std::optional<EntryInfo> FileSystem::targetOf(const std::string& name) {
  return target(resolver_.resolve(name));
}

PendingFile::PendingFile(FileSystem& fs, const std::string& name) : fs_(fs) {
  hostPath_ = fs.resolver().resolve(name);
  std::optional<EntryInfo> there = fs.entry(hostPath_);
  // A directory is never replaced: refused before anything is made.
  if (there && there->type == EntryType::Directory) throw FileSystemError(FileFailure::NotAFile);
  replaces_ = there.has_value();
  const std::string dir = directoryOf(hostPath_);
  for (int attempt = 1;; ++attempt) {
    temporaryPath_ = dir + ".tavrin-" + std::to_string(attempt) + ".tmp";
    try {
      file_ = fs.openWrite(temporaryPath_, WriteOpen::CreateNew);
      break;
    } catch (const FileSystemError& e) {
      if (e.kind() != FileFailure::Exists || attempt == kTemporaryAttempts) throw;
    }
  }
  fs.resolver().noteCreated(temporaryPath_);
  // A file it replaces stays as private (or as executable) as it was, from the first byte.
  if (there && there->type == EntryType::File) {
    try {
      file_->setPermissions(there->permissions);
    } catch (const FileSystemError&) {
      // A file system without permissions: the file has the ones it was made with.
    }
  }
}

PendingFile::~PendingFile() { abandon(); }

void PendingFile::commit() {
  if (settled_) return;
  file_->close();
  fs_.rename(temporaryPath_, hostPath_, replaces_);
  settled_ = true;
  fs_.resolver().noteRemoved(temporaryPath_);
}

void PendingFile::abandon() noexcept {
  if (settled_) return;
  settled_ = true;
  try {
    try {
      file_->close();
    } catch (const FileSystemError&) {
      // What the system held back is lost either way; the rule below still holds.
    }
    if (replaces_) {
      fs_.remove(temporaryPath_);
    } else {
      // Nothing had the name: the bytes written so far take it, as a look at them may help.
      try {
        fs_.rename(temporaryPath_, hostPath_, false);
      } catch (const FileSystemError&) {
        fs_.remove(temporaryPath_);
      }
    }
    fs_.resolver().noteRemoved(temporaryPath_);
  } catch (...) {
    // The temporary file could not be removed either; nothing else was touched.
  }
}

}  // namespace tavrin
