// Buffered output of the screen to a file descriptor. Writes go out in large pieces; a write
// that fails (a full disk, the reader gone) drops this and all later output instead of
// ending or stopping the program, and is kept for the end of the run (firstWriteFailure).
// An ending signal while a write waits for the
// reader gives up what the reader does not take at once, from then on: the run then ends
// at its next look at the signals, as at a key wait.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

// The error number of the first write to standard output or standard error that failed in
// this process, 0 while none has; the run then ends with status 1 and says so.
int firstWriteFailure();
// Notes a failed write to standard output or standard error (the first one is kept).
void noteWriteFailure(int error);
// The line that reports it: "tavrin: write error: REASON".
std::string writeFailureLine(int error);

class OutputChannel {
 public:
  explicit OutputChannel(int fd) : fd_(fd) {}
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;

  // What is appended here goes out at the next send (or sendIfFull).
  std::string& pending() { return buffer_; }
  void sendIfFull() {
    if (buffer_.size() >= kSendSize) send();
  }
  void send();
  bool broken() const { return broken_; }
  int fd() const { return fd_; }

 private:
  static constexpr std::size_t kSendSize = 64 * 1024;
  int fd_;
  std::string buffer_;
  bool broken_ = false;
  bool ending_ = false;  // an ending signal came while a write waited
};

}  // namespace tavrin
