// A fault-injecting wrapper around another file system, for tests: a disk that is full
// after a number of bytes, an open that fails, a close that fails. Every other call goes
// to the wrapped file system unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "textio/file_system.h"

namespace tavrin::testing {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // After this many more bytes every write fails as a full disk would (the bytes that
  // fit are written); negative means no limit.
  int64_t bytesLeft = -1;
  // An open of a path that contains this text fails with openFailure ("" for none).
  std::string failOpen;
  FileFailure openFailure = FileFailure::Denied;
  // Closing a file opened under a path that contains this text fails as a full disk
  // would report it at the close ("" for none); the file is closed all the same.
  std::string failClose;

  std::unique_ptr<File> openRead(const std::string& path) override;
  std::unique_ptr<File> openWrite(const std::string& path, WriteOpen how) override;
  void remove(const std::string& path) override { inner_.remove(path); }
  void rename(const std::string& from, const std::string& to, bool replace) override {
    inner_.rename(from, to, replace);
  }
  std::optional<EntryInfo> entry(const std::string& path) override { return inner_.entry(path); }
  std::optional<EntryInfo> target(const std::string& path) override { return inner_.target(path); }
  std::optional<DirectoryStamp> stamp(const std::string& dir) override { return inner_.stamp(dir); }
  std::vector<std::string> list(const std::string& dir) override { return inner_.list(dir); }
  std::string currentDirectory() override { return inner_.currentDirectory(); }
  // Writes to it count against bytesLeft like any other.
  std::unique_ptr<File> openScratch() override { return wrap(inner_.openScratch(), ""); }

 private:
  std::unique_ptr<File> wrap(std::unique_ptr<File> file, const std::string& path);
  FileSystem& inner_;
};

}  // namespace tavrin::testing
