// The file an extraction rebuilds: its bytes written through a buffer into the seam's
// pending file, made when the writing begins, which takes the name's place only by
// commit(). Destroyed without commit, it is abandoned as the rule for a failed run says
// (see PendingFile).
// Every failure is a TavrinError carrying the fixed message and the file's name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "textio/buffered_file.h"
#include "textio/file_system.h"

namespace tavrin {

class RebuiltFile {
 public:
  // Resolves the name; nothing is made yet. notThis, when given, is the identity of a file
  // being read: a name that reaches it is "File already open". A directory under the name
  // is refused.
  RebuiltFile(FileSystem& fs, const std::string& name, const FileIdentity* notThis = nullptr);
  ~RebuiltFile();
  RebuiltFile(const RebuiltFile&) = delete;
  RebuiltFile& operator=(const RebuiltFile&) = delete;

  // The name the file ends under: the spelling found in the directory, or the name given
  // when nothing has it.
  const std::string& name() const { return pending_->hostPath(); }
  // True when something already has that name.
  bool replacesExisting() const { return pending_->replaces(); }
  // Makes the temporary file the bytes go to: the writing begins.
  void begin();
  // The writing begins with the first bytes, if begin() was not called before.
  void writeBytes(std::string_view bytes) {
    if (!file_.file) begin();
    buffered::writeBytes(file_, bytes);
  }
  int64_t length() { return file_.file ? buffered::length(file_, FileAction::Writing) : 0; }
  // Writes out what is buffered, syncs the file and moves it onto its name. A name that
  // something took after it was resolved, when nothing had it then, is "... exists"
  // (FileFailure::Exists), the file still pending: replaceAppeared() lets it replace that.
  void commit();
  void replaceAppeared() { pending_->replaceAppeared(); }

 private:
  FileSystem& fs_;
  std::unique_ptr<PendingFile> pending_;
  buffered::BufferedFile file_;
};

}  // namespace tavrin
