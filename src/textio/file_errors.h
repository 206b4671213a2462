// How a failure of the file system becomes the program's failure: the fixed message for
// each kind, and the note that says what was being done with which file ("while writing
// ARCHIV2.BAS").
#pragma once

#include <string>

#include "common/tavrin_error.h"
#include "textio/file_system.h"

namespace tavrin {

enum class FileAction { Opening, Reading, Writing, Deleting };

inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kDeviceUnavailable = "Device unavailable";

// "while opening NAME" and so on, NAME as the program spelled it.
std::string fileNote(FileAction action, const std::string& name);

// The fixed message for a kind of failure.
const char* messageFor(FileFailure kind);

// A failure of a file operation, which callers may tell apart by its kind.
class FileError : public TavrinError {
 public:
  FileError(FileFailure kind, FileAction action, const std::string& name)
      : TavrinError(messageFor(kind), fileNote(action, name)), kind_(kind) {}
  FileFailure kind() const { return kind_; }

 private:
  FileFailure kind_;
};

}  // namespace tavrin
