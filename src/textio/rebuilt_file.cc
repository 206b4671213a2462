/*
 * Buffers bytes on their way into a pending file and turns file-system failures into errors that
 * name the file. Construction only checks and resolves the name, begin() makes the file and its
 * buffer, and commit() flushes before the rename.
 */
#include "textio/rebuilt_file.h"

namespace tavrin {

using namespace buffered;

RebuiltFile::RebuiltFile(FileSystem& fs, const std::string& name, const FileIdentity* notThis)
    : fs_(fs) {
  checkName(name);
  file_.name = name;
  try {
    // Checked before anything is made: the file being read is never the one replaced.
    {
      std::optional<EntryInfo> target = fs.targetOf(name);
      if (target &&
          ((notThis && target->identity == *notThis) || fs.isJoinedInput(target->identity))) {
        throw TavrinError(kFileAlreadyOpen, fileNote(FileAction::Opening, name));
      }
    }
    pending_ = std::make_unique<PendingFile>(fs, name);
  } catch (const FileSystemError& e) {
    throw file_.error(e.kind(), FileAction::Opening);
  }
  // Later errors name the resolved path; those thrown above carry the name as given.
  file_.name = pending_->hostPath();
}

void RebuiltFile::begin() {
  if (file_.file) return;
  try {
    file_.file = &pending_->begin();
  } catch (const FileSystemError& e) {
    throw file_.error(e.kind(), FileAction::Opening);
  }
  allocate(file_, kDefaultBufferSize, kMinReadAhead);
}

RebuiltFile::~RebuiltFile() {
  try {
    writeOut(file_);
  } catch (const TavrinError&) {
    // Abandoned all the same, below.
  }
  pending_->abandon();
}

void RebuiltFile::commit() {
  // With nothing written yet, this still makes the file, so an empty result is committed as an
  // empty file.
  begin();
  writeOut(file_);
  onFile(file_, FileAction::Writing, [&](File&) { pending_->commit(); });
  fs_.noteWritten(pending_->hostPath(), file_.position());
}

}  // namespace tavrin
