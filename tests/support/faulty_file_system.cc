/*
 * Hands out files that pass their calls on to the wrapped file system's files but can fail while
 * writing or closing. The open calls test the path first; wrap() then ties the new file to the
 * shared byte count and settles once whether its close will fail.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

namespace tavrin::testing {
namespace {

// An empty text would be found in every path, so it is ruled out first.
bool matches(const std::string& path, const std::string& text) {
  return !text.empty() && path.find(text) != std::string::npos;
}

class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> inner, int64_t& bytesLeft, bool failClose)
      : inner_(std::move(inner)), bytesLeft_(bytesLeft), failClose_(failClose) {}
  std::size_t readAt(char* into, std::size_t n, int64_t offset) override {
    return inner_->readAt(into, n, offset);
  }
  void writeAt(const char* data, std::size_t n, int64_t offset) override {
    std::size_t allowed = n;
    // With 10 bytes left, a write of 4 leaves 6; a following write of 8 stores 6, leaves 0 and
    // throws.
    if (bytesLeft_ >= 0) allowed = static_cast<std::size_t>(std::min<int64_t>(bytesLeft_, n));
    if (allowed > 0) inner_->writeAt(data, allowed, offset);
    if (bytesLeft_ >= 0) bytesLeft_ -= static_cast<int64_t>(allowed);
    if (allowed < n) throw FileSystemError(FileFailure::DiskFull);
  }
  int64_t length() override { return inner_->length(); }
  void truncate(int64_t length) override { inner_->truncate(length); }
  EntryInfo info() override { return inner_->info(); }
  void setPermissions(uint32_t permissions) override { inner_->setPermissions(permissions); }
  void close() override {
    inner_->close();
    if (failClose_) throw FileSystemError(FileFailure::DiskFull);
  }

 private:
  std::unique_ptr<File> inner_;
  // Refers to the member of the FaultyFileSystem, so its open files draw on one count and it must
  // outlive them.
  int64_t& bytesLeft_;
  bool failClose_;
};

}  // namespace

std::unique_ptr<File> FaultyFileSystem::wrap(std::unique_ptr<File> file, const std::string& path) {
  return std::make_unique<FaultyFile>(std::move(file), bytesLeft, matches(path, failClose));
}

std::unique_ptr<File> FaultyFileSystem::openRead(const std::string& path) {
  if (matches(path, failOpen)) throw FileSystemError(openFailure);
  return wrap(inner_.openRead(path), path);
}

std::unique_ptr<File> FaultyFileSystem::openWrite(const std::string& path, WriteOpen how) {
  if (matches(path, failOpen)) throw FileSystemError(openFailure);
  return wrap(inner_.openWrite(path, how), path);
}

}  // namespace tavrin::testing
