// How a failed call of the operating system on a file becomes the program's failure: the
// fixed message for the error number, and the note that says what was being done with
// which file ("while writing ARCHIV2.BAS").
#pragma once

#include <string>

#include "common/tavrin_error.h"

namespace tavrin {

enum class FileAction { Opening, Reading, Writing, Deleting };

// "while opening NAME" and so on, NAME as the program spelled it.
std::string fileNote(FileAction action, const std::string& name);

// The message for errno value `error`; ENOENT means "File not found".
const char* messageForErrno(int error);

// The failure for errno value `error` met while doing `action` on `name`. A missing
// file whose directory is missing as well (`hostPath` tells where it was looked for)
// becomes "Path not found".
TavrinError fileError(int error, FileAction action, const std::string& name,
                      const std::string& hostPath);

}  // namespace tavrin
