#include "textio/text_writer.h"

namespace tavrin {

using namespace buffered;

TextWriter::TextWriter(FileSystem& fs, const FileName& name, WriteMode mode, std::size_t bufferSize,
                       const FileIdentity* notThis)
    : fs_(fs) {
  checkName(name);
  file_.name = name.shown;
  try {
    bool made = false;  // by an exclusive create: new and empty, nothing to check or empty
    switch (mode) {
      case WriteMode::Fresh:
        file_.owned = fs.createFresh(name.given);
        made = file_.owned != nullptr;
        if (!made) file_.owned = fs.openOutput(name.given, WriteOpen::CreateOrKeep);
        break;
      case WriteMode::Replace:
        file_.owned = fs.openOutput(name.given, WriteOpen::CreateOrKeep);
        break;
      case WriteMode::Update:
        file_.owned = fs.openOutput(name.given, WriteOpen::Update);
        break;
      case WriteMode::StandardOutput:
        file_.owned = fs.openStandardOutput();
        break;
    }
    file_.file = file_.owned.get();
    if (!made) {
      const EntryInfo info = file_.file->info();
      file_.identity = info.identity;
      refuseSameFile(file_, notThis, FileAction::Opening);
      // Nor one of several inputs read as one.
      if (fs.isJoinedInput(info.identity)) {
        throw TavrinError(kFileAlreadyOpen, fileNote(FileAction::Opening, file_.name));
      }
      // Standard output is written where the shell left it (at its end, for >>).
      const bool empties = mode == WriteMode::Replace || mode == WriteMode::Fresh;
      if (empties && info.type == EntryType::File && info.size != 0) {
        file_.file->truncate(0);
      }
    }
    file_.inOrder = file_.file->inOrderOnly();
  } catch (const FileSystemError& e) {
    throw file_.error(e.kind(), FileAction::Opening);
  }
  allocate(file_, bufferSize, 0);
}

TextWriter::~TextWriter() {
  try {
    close();
  } catch (const TavrinError&) {
    // A failure while closing on the way out has nobody left to report to.
  }
}

void TextWriter::seek(int64_t position) { buffered::seek(file_, position, FileAction::Writing); }

int64_t TextWriter::length() { return buffered::length(file_, FileAction::Writing); }

void TextWriter::close() {
  if (!file_.owned) return;
  if (fs_.notesWrittenFiles()) {
    // A take-back at the very end leaves the bytes it moved back over in the file.
    const int64_t size =
        file_.inOrder ? file_.position() : buffered::length(file_, FileAction::Writing);
    fs_.noteWritten(file_.name, size);
  }
  buffered::close(file_, FileAction::Writing);
}

void deleteFile(FileSystem& fs, const std::string& name, const FileIdentity* notThis) {
  if (name.empty() || name.find('\0') != std::string::npos) {
    throw TavrinError(kBadFileName, fileNote(FileAction::Deleting, name));
  }
  try {
    if (notThis) {
      std::optional<EntryInfo> found = fs.entryOf(name);
      if (found && found->identity == *notThis) {
        throw TavrinError(kFileAlreadyOpen, fileNote(FileAction::Deleting, name));
      }
    }
    fs.removeFile(name);
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Deleting, name);
  }
}

}  // namespace tavrin
