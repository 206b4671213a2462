#include "textio/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

namespace tavrin {
namespace {

// True when the directory part of path names an existing directory (the current one
// when path has no directory part).
bool directoryExists(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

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
  return {};
}

const char* messageForErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
      return kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case EISDIR:
      return kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    default:
      return kDeviceIoError;
  }
}

TavrinError fileError(int error, FileAction action, const std::string& name,
                      const std::string& hostPath) {
  const char* message = messageForErrno(error);
  if (error == ENOENT && !directoryExists(hostPath)) message = kPathNotFound;
  return TavrinError(message, fileNote(action, name));
}

}  // namespace tavrin
