// The file system of the running program: the seam's primitives as POSIX calls, and the
// error numbers a user can meet mapped onto the program's kinds of failure.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console/signal_record.h"
#include "textio/file_system.h"

namespace tavrin {

// The error number `error` as a kind of failure, the nearest one of the same family for
// those without a message of their own.
FileFailure failureForErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileFailure::NotFound;
    case ENOTDIR:
      return FileFailure::PathNotFound;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
      return FileFailure::BadName;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return FileFailure::Denied;
    case EISDIR:
    case ELOOP:
      return FileFailure::NotAFile;
    case EEXIST:
      return FileFailure::Exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileFailure::DiskFull;
    case EMFILE:
    case ENFILE:
      return FileFailure::TooManyFiles;
    case ENXIO:
    case ENODEV:
      return FileFailure::Unavailable;
    default:
      return FileFailure::DeviceError;
  }
}

namespace {

// True when the directory part of path names an existing directory (the current one
// when path has no directory part).
bool directoryExists(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The failure for errno value `error` met on path: a missing file whose directory is
// missing as well is "Path not found".
[[noreturn]] void fail(int error, const std::string& path) {
  if (error == ENOENT && !directoryExists(path)) throw FileSystemError(FileFailure::PathNotFound);
  throw FileSystemError(failureForErrno(error));
}

[[noreturn]] void fail(int error) { throw FileSystemError(failureForErrno(error)); }

EntryInfo infoOf(const struct stat& st) {
  EntryInfo info;
  info.type = S_ISREG(st.st_mode)   ? EntryType::File
              : S_ISDIR(st.st_mode) ? EntryType::Directory
              : S_ISLNK(st.st_mode) ? EntryType::Link
                                    : EntryType::Other;
  info.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  info.size = st.st_size;
  info.permissions = static_cast<uint32_t>(st.st_mode & 0777);
  return info;
}

int64_t nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class PosixFile : public File {
 public:
  // A descriptor of anything but a regular file is read and written in order; newFile: the
  // descriptor is of a regular file just made, which needs no look.
  explicit PosixFile(int fd, bool newFile = false) : fd_(fd) {
    if (newFile) return;
    struct stat st;
    inOrder_ = ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  }
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::size_t readAt(char* into, std::size_t n, int64_t offset) override {
    if (inOrder_ && offset != next_) fail(ESPIPE);
    if (inOrder_) awaitWriter();
    for (;;) {
      ssize_t r = inOrder_ ? ::read(fd_, into, n) : ::pread(fd_, into, n, offset);
      if (r > 0 && inOrder_) next_ += r;
      if (r < 0 && errno == EINTR && inOrder_) endIfAsked();
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) fail(errno);
      return static_cast<std::size_t>(r);
    }
  }

  // A short write goes on until the system refuses, and the refusal is the failure.
  void writeAt(const char* data, std::size_t n, int64_t offset) override {
    if (inOrder_ && offset != next_) fail(ESPIPE);
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = inOrder_
                      ? ::write(fd_, data + done, n - done)
                      : ::pwrite(fd_, data + done, n - done, offset + static_cast<int64_t>(done));
      if (w > 0 && inOrder_) next_ += w;
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) fail(errno);
      if (w == 0) fail(ENOSPC);
      done += static_cast<std::size_t>(w);
    }
  }

  int64_t length() override { return info().size; }

  void truncate(int64_t length) override {
    if (inOrder_ && length == next_) return;  // nothing to cut off
    if (::ftruncate(fd_, length) != 0) fail(errno);
  }

  bool inOrderOnly() override { return inOrder_; }

  // A named pipe opened before anyone writes to it is waited on until a writer comes (a
  // read would find its end at once); an ending signal ends the wait, as it ends a read.
  void awaitWriter() {
    if (awaited_) return;
    awaited_ = true;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) endIfAsked();
  }

  static void endIfAsked() {
    if (const int ending = recordedEnding()) throw EndingSignal{ending};
  }

  // Standard input and output: read and written in order whatever they are, so that a file
  // the shell opened there is read or written from where the shell left its offset.
  void writeInOrder() { inOrder_ = true; }

  EntryInfo info() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail(errno);
    return infoOf(st);
  }

  void setPermissions(uint32_t permissions) override {
    if (::fchmod(fd_, static_cast<mode_t>(permissions & 0777)) != 0) fail(errno);
  }

  void close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno);
  }

  void sync() override {
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
  }

  int descriptor() const { return fd_; }

 private:
  int fd_;
  bool inOrder_ = false;
  bool awaited_ = false;
  int64_t next_ = 0;  // in order: the offset of the next byte read or written
};

// Opened without waiting: a named pipe without a writer (or reader) would otherwise hold
// the program in open() for good. Reads and writes wait as usual (the flag is cleared).
// A directory is never a file to read or write.
std::unique_ptr<File> openPath(const std::string& path, int flags) {
  // An exclusive create makes a new, empty file or fails: it never opens a pipe that could
  // hold it, nor a directory, so it is one call, with nothing to clear or check after it.
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | (exclusive ? 0 : O_NONBLOCK), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(errno, path);
  auto file = std::make_unique<PosixFile>(fd, exclusive);
  if (exclusive) return file;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (file->info().type == EntryType::Directory) fail(EISDIR);
  return file;
}

// A copy of the standard input's or output's descriptor, read or written in order.
std::unique_ptr<File> standardStream(int standardFd) {
  const int fd = ::fcntl(standardFd, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) fail(errno);
  auto file = std::make_unique<PosixFile>(fd);
  file->writeInOrder();
  return file;
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> openRead(const std::string& path) override {
    return openPath(path, O_RDONLY);
  }

  std::unique_ptr<File> openWrite(const std::string& path, WriteOpen how) override {
    switch (how) {
      case WriteOpen::CreateOrKeep:
        return openPath(path, O_WRONLY | O_CREAT | O_NOFOLLOW);
      case WriteOpen::Update:
        return openPath(path, O_RDWR | O_NOFOLLOW);
      case WriteOpen::CreateNew:
        return openPath(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
    }
    fail(EINVAL);
  }

  void remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) fail(errno, path);
  }

  void rename(const std::string& from, const std::string& to, bool replace) override {
    if (replace) {
      if (::rename(from.c_str(), to.c_str()) != 0) fail(errno, to);
      return;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) fail(errno, to);
    // A file system without an exclusive rename: a hard link is made only where nothing is.
    if (::link(from.c_str(), to.c_str()) != 0) fail(errno, to);
    ::unlink(from.c_str());
  }

  std::optional<EntryInfo> entry(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return infoOf(st);
  }

  std::optional<EntryInfo> target(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return infoOf(st);
  }

  std::optional<DirectoryStamp> stamp(const std::string& dir) override {
    struct stat st;
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return std::nullopt;
    return DirectoryStamp{infoOf(st).identity, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
  }

  std::vector<std::string> list(const std::string& dir) override {
    std::vector<std::string> names;
    DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
    if (stream == nullptr) return names;
    while (const dirent* e = ::readdir(stream)) names.emplace_back(e->d_name);
    ::closedir(stream);
    return names;
  }

  void forEachEntry(const std::string& dir,
                    const std::function<void(std::string_view)>& take) override {
    DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
    if (stream == nullptr) return;
    while (const dirent* e = ::readdir(stream)) take(e->d_name);
    ::closedir(stream);
  }

  // O_TMPFILE in the directory where the kernel and the file system offer it.
  std::unique_ptr<File> createUnnamed(const std::string& dir) override {
    const std::string at = dir.empty() ? "." : dir;
    int fd;
    do {
      fd = ::open(at.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return std::make_unique<PosixFile>(fd, true);
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return nullptr;
    fail(errno, at + "/");
  }

  // Through /proc/self/fd where it is mounted, else by the descriptor itself (which needs
  // more privilege).
  void linkUnnamed(File& file, const std::string& path) override {
    const int fd = dynamic_cast<PosixFile&>(file).descriptor();
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 &&
        ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
      return;
    }
    fail(errno, path);
  }

  void syncDirectory(const std::string& dir) override {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // A file system that cannot sync a directory has nothing more to give.
    ::fsync(fd);
    ::close(fd);
  }

  int processId() override { return static_cast<int>(::getpid()); }

  bool processRunning(int pid) override {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
  }

  std::unique_ptr<File> openStandardInput() override { return standardStream(STDIN_FILENO); }

  std::unique_ptr<File> openStandardOutput() override { return standardStream(STDOUT_FILENO); }

  // O_TMPFILE where the kernel and the file system offer it; else a file made with an
  // exclusive create and removed at once, so that only the open descriptor holds it.
  std::unique_ptr<File> openScratch() override {
    const char* env = ::getenv("TMPDIR");
    const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
    int fd;
    do {
      fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return std::make_unique<PosixFile>(fd);
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      fail(errno, dir + "/");
    }
    std::string path = dir + "/tavrin-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, path);
    ::unlink(path.c_str());
    return std::make_unique<PosixFile>(fd);
  }

  std::string currentDirectory() override {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
    return cwd;
  }
};

}  // namespace

std::unique_ptr<FileSystem> makePosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace tavrin
