// The file an extraction rebuilds: its bytes written through a buffer into the seam's
// pending file, which takes the name's place only by commit(). Destroyed without commit,
// it is abandoned as the rule for a failed run says (see PendingFile).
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
  // Resolves the name and makes the pending file. notThis, when given, is the identity of
  // a file being read: a name that reaches it is "File already open", before anything is
  // made. A directory under the name is refused.
  RebuiltFile(FileSystem& fs, const std::string& name, const FileIdentity* notThis = nullptr);
  ~RebuiltFile();
  RebuiltFile(const RebuiltFile&) = delete;
  RebuiltFile& operator=(const RebuiltFile&) = delete;

  // The name the file ends under: the spelling found in the directory, or the name given
  // when nothing has it.
  const std::string& name() const { return pending_->hostPath(); }
  // True when something already has that name.
  bool replacesExisting() const { return pending_->replaces(); }
  void writeBytes(std::string_view bytes) { buffered::writeBytes(file_, bytes); }
  int64_t length() { return buffered::length(file_, FileAction::Writing); }
  // Writes out what is buffered, closes the file and moves it onto its name.
  void commit();

 private:
  FileSystem& fs_;
  std::unique_ptr<PendingFile> pending_;
  buffered::BufferedFile file_;
};

}  // namespace tavrin
