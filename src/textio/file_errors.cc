/*
 * Supplies the two texts FileError's constructor hands to TavrinError: a fixed message chosen by
 * the failure's kind and a note built from the action and file name.
 */
#include "textio/file_errors.h"

namespace tavrin {

std::string fileNote(FileAction action, const std::string& name) {
  switch (action) {
    case FileAction::Opening:
      return "while opening " + name;
    case FileAction::Reading:
      return "while reading " + name;
    case FileAction::Writing:
      return "while writing " + name;
    case FileAction::Deleting:
      return "while deleting " + name;
  }
  // Reached only by a value outside the enumerators; the note is then empty.
  return {};
}

const char* messageFor(FileFailure kind) {
  switch (kind) {
    case FileFailure::NotFound:
      return kFileNotFound;
    case FileFailure::PathNotFound:
      return kPathNotFound;
    case FileFailure::BadName:
      return kBadFileName;
    case FileFailure::Denied:
      return kPermissionDenied;
    // Both kinds share one message, so callers that must distinguish them need FileError::kind().
    case FileFailure::NotAFile:
    case FileFailure::Exists:
      return kPathFileAccessError;
    case FileFailure::DiskFull:
      return kDiskFull;
    case FileFailure::TooManyFiles:
      return kTooManyFiles;
    case FileFailure::Unavailable:
      return kDeviceUnavailable;
    case FileFailure::DeviceError:
      return kDeviceIoError;
  }
  // A value without a case still gets a message, never a null pointer.
  return kDeviceIoError;
}

}  // namespace tavrin
