#include "console/output_channel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrin {

namespace {
int gFirstWriteFailure = 0;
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
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor: wait until the reader takes more.
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) broken_ = true;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) broken_ = true;
      if (broken_) {
        noteWriteFailure(EPIPE);
        break;
      }
    } else {
      broken_ = true;
      noteWriteFailure(n < 0 ? errno : ENOSPC);
      break;
    }
  }
  buffer_.clear();
}

}  // namespace tavrin
