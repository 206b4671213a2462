// The one exception type of the program: a failure of a file, number or text operation
// that ends the run. It carries the system's fixed message ("Disk full") and a short note
// of what was being done ("while writing ARCHIV2.BAS").
#pragma once

#include <stdexcept>
#include <string>

namespace tavrin {

class TavrinError : public std::runtime_error {
 public:
  explicit TavrinError(std::string message, std::string where = {})
      : std::runtime_error(message), message_(std::move(message)), where_(std::move(where)) {}
  const std::string& message() const { return message_; }
  const std::string& where() const { return where_; }
  // The message followed by the note, as the error report shows it.
  std::string reportLine() const { return where_.empty() ? message_ : message_ + " " + where_; }

 private:
  std::string message_;
  std::string where_;
};

// The fixed messages.
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kFileAlreadyOpen = "File already open";
inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kBadRecordNumber = "Bad record number";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kTypeMismatch = "Type mismatch";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOutOfStringSpace = "Out of string space";
// Followed by the line's number: "Line too long (line 12)".
inline constexpr const char* kLineTooLong = "Line too long";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kPathFileAccessError = "Path/File access error";
inline constexpr const char* kDeviceIoError = "Device I/O error";

}  // namespace tavrin
