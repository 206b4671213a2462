// A file system held in memory for tests: files, directories and symbolic links under one
// root that is also the current directory, with the same kinds of failure as the real one
// (a link in the last component of an output is refused, a missing directory is "Path not
// found", an exclusive creation finds what is there). Tests set it up and read it back
// through the helpers below; the program reaches it only through the seam.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "textio/file_system.h"

namespace tavrin::testing {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Setting up and reading back, paths from the root; missing directories on the way are
  // made by the setters.
  void writeFile(const std::string& path, const std::string& bytes);
  void makeDirectory(const std::string& path);
  void makeLink(const std::string& path, const std::string& target);
  std::string readFile(const std::string& path);  // "" when there is no such file
  bool exists(const std::string& path);           // the entry itself, a link too
  // Every entry under the root by path ("a/b"): a file's bytes, "->target" for a link,
  // "/" for a directory.
  std::map<std::string, std::string> contents() const;
  // How many files are open now.
  int openFiles() const { return *openCount_; }

  std::unique_ptr<File> openRead(const std::string& path) override;
  std::unique_ptr<File> openWrite(const std::string& path, WriteOpen how) override;
  void remove(const std::string& path) override;
  void rename(const std::string& from, const std::string& to, bool replace) override;
  std::optional<EntryInfo> entry(const std::string& path) override;
  std::optional<EntryInfo> target(const std::string& path) override;
  std::optional<DirectoryStamp> stamp(const std::string& dir) override;
  std::vector<std::string> list(const std::string& dir) override;
  std::string currentDirectory() override { return "/"; }
  // A file of its own, under no name; counted among the open files while it is open.
  std::unique_ptr<File> openScratch() override;

  struct Node;

 private:
  std::string walk(const std::string& path, bool followLast, int depth = 0);
  std::optional<EntryInfo> infoAt(const std::string& path, bool followLast);
  std::shared_ptr<Node> find(const std::string& key) const;
  std::shared_ptr<Node> make(const std::string& key, EntryType type);
  void touchParent(const std::string& key);

  std::map<std::string, std::shared_ptr<Node>> nodes_;  // by absolute path, "/" the root
  uint64_t nextInode_ = 1;
  std::shared_ptr<int> openCount_ = std::make_shared<int>(0);
};

}  // namespace tavrin::testing
