#include "console/output_channel.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/signal_record.h"

namespace tavrin {

namespace {

int gFirstWriteFailure = 0;

// After an ending signal, writes go out in pieces that a pipe with room takes at once.
constexpr std::size_t kPieceAtEnd = 4096;
// How long a write after an ending signal waits for room before the rest is given up.
constexpr int kRoomWaitMs = 100;

bool roomSoon(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, kRoomWaitMs) > 0;
}

}  // namespace

int firstWriteFailure() { return gFirstWriteFailure; }

void noteWriteFailure(int error) {
  if (gFirstWriteFailure == 0) gFirstWriteFailure = error;
}

std::string writeFailureLine(int error) {
  return "tavrin: write error: " + std::string(std::strerror(error)) + "\n";
}

void OutputChannel::send() {
  const char* data = buffer_.data();
  std::size_t left = broken_ ? 0 : buffer_.size();
  // The first write goes straight out (what a run ended by a signal shows so far is written
  // out too); once a write has been interrupted, cut short, or refused by a full
  // non-blocking descriptor, the next waits where an ending signal is seen. From such a
  // signal on, only what the reader takes within a moment is written, so that the run
  // ends, and a terminal still gets the bytes that put it in order.
  bool waited = false;
  while (left > 0) {
    if (ending_) {
      if (!roomSoon(fd_)) break;
    } else if (waited && waitWritable(fd_) == WaitResult::Signalled) {
      ending_ = true;
      continue;
    }
    const ssize_t n = ::write(fd_, data, ending_ ? std::min(left, kPieceAtEnd) : left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
      waited = left > 0;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      waited = true;
    } else {
      broken_ = true;
      noteWriteFailure(n < 0 ? errno : ENOSPC);
      break;
    }
  }
  buffer_.clear();
}

}  // namespace tavrin
