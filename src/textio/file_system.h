// The program's one way to files: a narrow interface with one POSIX implementation (and,
// for tests, an in-memory one and a fault-injecting wrapper), and on top of it the write
// policy that every mode gets: inputs read-only, outputs never through a symbolic link,
// the rebuilt file all or nothing, names looked up through the resolver.
// Every failure is a FileSystemError that callers tell apart by its kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/file_info.h"
#include "textio/name_resolver.h"

namespace tavrin {

// What went wrong, in the program's terms; each kind has one fixed message.
enum class FileFailure {
  NotFound,      // no such file
  PathNotFound,  // a directory on the way is missing or not a directory
  BadName,       // a name the system cannot take
  Denied,        // permissions, a read-only file system, a running executable
  NotAFile,      // a directory, or a symbolic link where none may be followed
  Exists,        // an exclusive creation found something there
  DiskFull,      // no space left, quota or file size limit
  TooManyFiles,  // open-file limits of the process or the system
  Unavailable,   // a device or a pipe without the other side
  DeviceError,   // anything else
};

class FileSystemError : public std::exception {
 public:
  explicit FileSystemError(FileFailure kind) : kind_(kind) {}
  FileFailure kind() const { return kind_; }
  const char* what() const noexcept override { return "file system failure"; }

 private:
  FileFailure kind_;
};

// An open file. Offsets are 0-based bytes. The destructor closes without reporting.
class File {
 public:
  virtual ~File() = default;
  // Up to n bytes from offset into `into`; 0 at the end of the file.
  virtual std::size_t readAt(char* into, std::size_t n, int64_t offset) = 0;
  // Writes all n bytes at offset, or as many as fit before the failure it throws.
  virtual void writeAt(const char* data, std::size_t n, int64_t offset) = 0;
  virtual int64_t length() = 0;
  virtual void truncate(int64_t length) = 0;
  virtual EntryInfo info() = 0;
  // Sets the read, write and execute bits of owner, group and others.
  virtual void setPermissions(uint32_t permissions) = 0;
  // Closes the file, reporting a failure of writes the system had still held back.
  virtual void close() = 0;
  // Writes the file's bytes through to the disk, so that they outlive a power loss.
  virtual void sync() {}
  // No regular file (a pipe, a terminal, a device): bytes are read and written in order,
  // each offset the one after the bytes before, and the length says nothing.
  virtual bool inOrderOnly() { return false; }
  // For a file that stands for another (the decoded text of mail): the 1-based line of
  // that other file where the text at the 0-based offset came from, the line at which its
  // part begins; 0 for a file that is its own text.
  virtual int64_t sourceLineAt(int64_t /*offset*/) { return 0; }
};

// How a file is opened for writing. None of them follows a symbolic link in the last
// component of the path: a link there fails with NotAFile.
enum class WriteOpen {
  CreateOrKeep,  // created when missing; an existing file keeps its bytes
  Update,        // an existing file, read and written; never created
  CreateNew,     // created, or Exists when anything, a link too, has that name
};

// A file the run wrote, as it was when closed: its name and its length in bytes.
struct WrittenFile {
  std::string name;
  int64_t size = 0;
};

class FileSystem {
 public:
  FileSystem();
  virtual ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // The primitives each implementation provides, on host paths (relative ones from the
  // current directory). Failures throw FileSystemError.
  virtual std::unique_ptr<File> openRead(const std::string& path) = 0;  // follows links
  virtual std::unique_ptr<File> openWrite(const std::string& path, WriteOpen how) = 0;
  virtual void remove(const std::string& path) = 0;
  // Moves `from` onto `to` in one step; a link at `to` is replaced, not followed. Without
  // `replace`, a `to` that exists fails with Exists.
  virtual void rename(const std::string& from, const std::string& to, bool replace) = 0;
  // The entry itself (a link is a link), or nothing when there is none.
  virtual std::optional<EntryInfo> entry(const std::string& path) = 0;
  // What path leads to, links followed; nothing when it leads nowhere.
  virtual std::optional<EntryInfo> target(const std::string& path) = 0;
  virtual std::optional<DirectoryStamp> stamp(const std::string& dir) = 0;
  // The names in dir ("" for the current directory); empty when it cannot be listed.
  virtual std::vector<std::string> list(const std::string& dir) = 0;
  // The same names one at a time, none kept: for directories of thousands of files.
  virtual void forEachEntry(const std::string& dir,
                            const std::function<void(std::string_view)>& take);
  // The absolute path of the current directory ("" when unknown).
  virtual std::string currentDirectory() = 0;
  // A new file in dir ("" for the current directory) that no name leads to until
  // linkUnnamed gives it one; nothing where the system offers none (O_TMPFILE).
  virtual std::unique_ptr<File> createUnnamed(const std::string& dir);
  // Gives a file from createUnnamed the name path; Exists when anything has that name.
  virtual void linkUnnamed(File& file, const std::string& path);
  // Writes the entries of dir ("" for the current directory) through to the disk.
  virtual void syncDirectory(const std::string& dir);
  // This process, and whether the process pid still runs (a temporary file of a run that
  // was killed is recognised by it).
  virtual int processId();
  virtual bool processRunning(int pid);
  // The process's standard output and input, written or read in order; Unavailable where
  // there are none.
  virtual std::unique_ptr<File> openStandardOutput();
  virtual std::unique_ptr<File> openStandardInput();
  // A new, empty file for the run's own use, read and written, that no name leads to: it
  // stands in $TMPDIR (/tmp when unset) and is gone when it is closed, however the run ends.
  virtual std::unique_ptr<File> openScratch() = 0;

  // The resolver over this file system; its memory of listings lives as long as it does.
  NameResolver& resolver() { return resolver_; }

  // From now on every file the run's writers close (or the rebuilt file commits) is noted,
  // in that order; a file written again right after (a filter that starts over) is noted
  // once, as it ended. Off unless asked, since a wrap writes thousands.
  void noteWrittenFiles() { written_.emplace(); }
  bool notesWrittenFiles() const { return written_.has_value(); }
  void noteWritten(const std::string& name, int64_t size);
  const std::vector<WrittenFile>& writtenFiles() const;

  // From now on every opening of an input whose given spelling is `given` reads `copy` (an
  // input read in order only, a pipe, copied into a scratch file): one copy at a time.
  void setStandIn(const std::string& given, std::unique_ptr<File> copy);
  // The same for several inputs joined into the copy (see joinInputs): which files they
  // were.
  struct JoinedInputs {
    std::vector<uint64_t> inodes;   // of each input
    std::vector<uint64_t> devices;  // those they stand on, each once
  };
  void setStandIn(const std::string& given, std::unique_ptr<File> copy, JoinedInputs joined);
  // The stand-in, if any, is given up (the run that read it has ended).
  void dropStandIn() { setStandIn({}, nullptr, {}); }
  // The file is one of the inputs joined into the stand-in: no output may be written to it.
  bool isJoinedInput(const FileIdentity& identity) const;
  // The stand-in for `given` (null when there is none), which stands in no more.
  std::unique_ptr<File> takeStandIn(const std::string& given);

  // The program's names, resolved here: the policy every mode gets.
  // An input: read-only, links followed; the stand-in for its name when there is one.
  std::unique_ptr<File> openInput(const std::string& name);
  // An output (a page file, the filtered text): never through a link in the last component.
  std::unique_ptr<File> openOutput(const std::string& name, WriteOpen how);
  // A file the run makes anew, one of many (a page file): made with one exclusive create
  // (CreateNew: never through a link, never an existing file, pipe or directory) when the
  // resolver's listing of the current directory shows no other spelling of the name.
  // Nothing when that listing shows one, or when the create fails (something has the
  // name): the caller then opens it with openOutput, by every rule of the resolver.
  std::unique_ptr<File> createFresh(const std::string& name);
  // Removes a file; a directory is refused with NotAFile.
  void removeFile(const std::string& name);
  // The entry the name resolves to (a link is a link), or nothing.
  std::optional<EntryInfo> entryOf(const std::string& name);
  // What the name leads to, links followed, or nothing.
  std::optional<EntryInfo> targetOf(const std::string& name);

 private:
  NameResolver resolver_;
  std::optional<std::vector<WrittenFile>> written_;
  std::unique_ptr<File> standIn_;
  std::string standInName_;
  JoinedInputs joined_;
};

// The rebuilt file: written into a new temporary file beside its name, made only when the
// writing begins, which takes the name's place only by commit(); it has the permissions of
// a file it replaces. The temporary file has no name where the system offers that
// (createUnnamed), so that even a killed run leaves nothing; elsewhere it is
// ".tavrin-PID.tmp", and the ones that runs no longer running left behind are removed
// when a new one is made. Left without commit (abandon(), or destroyed on any failure or
// exception), a file or link that was there under the name before stays as it was and the
// temporary file goes; where nothing was there, the bytes written so far take the name (an
// empty file when the writing never began).
class PendingFile {
 public:
  // Resolves name and notes whether something is there (a directory there is refused
  // with NotAFile). Nothing is made yet.
  PendingFile(FileSystem& fs, const std::string& name);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Makes the temporary file, once, and gives it.
  File& begin();
  bool begun() const { return file_ != nullptr; }
  // The name the file ends under: the spelling found in the directory, or the name given
  // when nothing has it.
  const std::string& hostPath() const { return hostPath_; }
  // True when something (a link too, dangling or not) already has that name, or is to be
  // replaced since it came later (replaceAppeared).
  bool replaces() const { return replaces_; }
  // Something has taken the name since it was resolved: the file is to replace it.
  void replaceAppeared() { replaces_ = true; }
  // Writes the file through to the disk, moves it onto the name, then writes the
  // directory through. Exists, with the file still pending, when the name was free and
  // something has taken it since.
  void commit();
  // Closes and settles it as the rule for a failed run says; reports nothing.
  void abandon() noexcept;

 private:
  // A new named temporary file beside the name, after removing those of runs gone.
  std::unique_ptr<File> makeNamed();

  FileSystem& fs_;
  std::string hostPath_;
  std::string directory_;
  std::string temporaryPath_;  // empty while the file has no name
  std::optional<EntryInfo> there_;
  bool replaces_ = false;
  bool settled_ = false;
  bool closed_ = false;
  bool tried_ = false;  // begin() was called
  std::unique_ptr<File> file_;
};

// The kind of failure for a POSIX error number.
FileFailure failureForErrno(int error);

// The file system of the running program.
std::unique_ptr<FileSystem> makePosixFileSystem();

}  // namespace tavrin
