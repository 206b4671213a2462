#include "textio/file_system.h"

#include <algorithm>
#include <string_view>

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
  int64_t sourceLineAt(int64_t offset) override { return file_.sourceLineAt(offset); }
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

bool FileSystem::isJoinedInput(const FileIdentity& identity) const {
  const auto has = [](const std::vector<uint64_t>& v, uint64_t x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  return has(joined_.devices, identity.device) && has(joined_.inodes, identity.inode);
}

std::unique_ptr<File> FileSystem::takeStandIn(const std::string& given) {
  if (!standIn_ || standInName_ != given) return nullptr;
  standInName_.clear();
  return std::move(standIn_);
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
  there_ = fs.entry(hostPath_);
  // A directory is never replaced: refused before anything is made.
  if (there_ && there_->type == EntryType::Directory) throw FileSystemError(FileFailure::NotAFile);
  replaces_ = there_.has_value();
  directory_ = directoryOf(hostPath_);
}

PendingFile::~PendingFile() { abandon(); }

namespace {

constexpr std::string_view kTemporaryLead = ".tavrin-";
constexpr std::string_view kTemporaryTail = ".tmp";

// The process number in a temporary file's name (".tavrin-PID.tmp" or ".tavrin-PID-N.tmp"),
// 0 for any other name.
int temporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryLead) || !name.ends_with(kTemporaryTail)) return 0;
  name.remove_prefix(kTemporaryLead.size());
  name.remove_suffix(kTemporaryTail.size());
  int pid = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i) {
    pid = pid * 10 + (name[i] - '0');
  }
  if (i == 0) return 0;
  if (i == name.size()) return pid;
  if (name[i] != '-' || i + 1 == name.size()) return 0;
  for (std::size_t j = i + 1; j < name.size(); ++j) {
    if (name[j] < '0' || name[j] > '9') return 0;
  }
  return pid;
}

}  // namespace

std::unique_ptr<File> PendingFile::makeNamed() {
  const int self = fs_.processId();
  for (const std::string& name : fs_.list(directory_)) {
    const int owner = temporaryOwner(name);
    if (owner == 0 || owner == self || fs_.processRunning(owner)) continue;
    const std::string path = directory_ + name;
    try {
      const std::optional<EntryInfo> left = fs_.entry(path);
      if (left && left->type == EntryType::File) fs_.remove(path);
    } catch (const FileSystemError&) {
      // Left for a later run; this one goes on.
    }
  }
  const std::string stem = directory_ + std::string(kTemporaryLead) + std::to_string(self);
  for (int attempt = 1;; ++attempt) {
    temporaryPath_ =
        stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + std::string(kTemporaryTail);
    try {
      std::unique_ptr<File> file = fs_.openWrite(temporaryPath_, WriteOpen::CreateNew);
      fs_.resolver().noteCreated(temporaryPath_);
      return file;
    } catch (const FileSystemError& e) {
      if (e.kind() != FileFailure::Exists || attempt == kTemporaryAttempts) {
        temporaryPath_.clear();
        throw;
      }
    }
  }
}

File& PendingFile::begin() {
  if (file_) return *file_;
  tried_ = true;
  file_ = fs_.createUnnamed(directory_);
  if (!file_) file_ = makeNamed();
  // A file it replaces stays as private (or as executable) as it was, from the first byte.
  if (there_ && there_->type == EntryType::File) {
    try {
      file_->setPermissions(there_->permissions);
    } catch (const FileSystemError&) {
      // A file system without permissions: the file has the ones it was made with.
    }
  }
  return *file_;
}

void PendingFile::commit() {
  if (settled_) return;
  File& file = begin();
  if (!closed_) file.sync();
  if (temporaryPath_.empty()) {
    if (replaces_) {
      // A link cannot replace: the file takes a temporary name, which then replaces.
      temporaryPath_ = directory_ + std::string(kTemporaryLead) + std::to_string(fs_.processId()) +
                       "-link" + std::string(kTemporaryTail);
      try {
        fs_.linkUnnamed(file, temporaryPath_);
        fs_.rename(temporaryPath_, hostPath_, true);
      } catch (const FileSystemError&) {
        try {
          fs_.remove(temporaryPath_);
        } catch (const FileSystemError&) {
        }
        temporaryPath_.clear();
        throw;
      }
    } else {
      fs_.linkUnnamed(file, hostPath_);
    }
    settled_ = true;
    closed_ = true;
    file.close();
  } else {
    if (!closed_) {
      closed_ = true;
      file.close();
    }
    fs_.rename(temporaryPath_, hostPath_, replaces_);
    settled_ = true;
    fs_.resolver().noteRemoved(temporaryPath_);
  }
  fs_.resolver().noteCreated(hostPath_);
  fs_.syncDirectory(directory_);
}

void PendingFile::abandon() noexcept {
  if (settled_) return;
  settled_ = true;
  try {
    if (!file_) {
      // The writing never began: where nothing had the name, an empty file takes it.
      if (!replaces_ && !tried_) fs_.openWrite(hostPath_, WriteOpen::CreateNew)->close();
      return;
    }
    if (temporaryPath_.empty()) {
      // Nothing had the name: the bytes written so far take it, as a look at them may help.
      if (!replaces_) {
        try {
          fs_.linkUnnamed(*file_, hostPath_);
        } catch (const FileSystemError&) {
        }
      }
      if (!closed_) file_->close();
      return;
    }
    if (!closed_) {
      try {
        file_->close();
      } catch (const FileSystemError&) {
        // What the system held back is lost either way; the rule below still holds.
      }
    }
    if (replaces_) {
      fs_.remove(temporaryPath_);
    } else {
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

std::unique_ptr<File> FileSystem::createUnnamed(const std::string&) { return nullptr; }

void FileSystem::linkUnnamed(File&, const std::string&) {
  throw FileSystemError(FileFailure::DeviceError);
}

void FileSystem::syncDirectory(const std::string&) {}

int FileSystem::processId() { return 1; }

bool FileSystem::processRunning(int pid) { return pid == 1; }

}  // namespace tavrin
