#include "console/piped_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin {

bool PipedKeys::fill(bool block) {
  if (ended_) return false;
  if (!block) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.assign(chunk, static_cast<std::size_t>(n));
      used_ = 0;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    ended_ = true;  // end of input, or input that cannot be read
    return false;
  }
}

std::string PipedKeys::next(bool block) {
  for (;;) {
    if (used_ == buffer_.size() && !fill(block)) {
      return ended_ && block ? std::string("\r") : std::string();
    }
    const char c = buffer_[used_++];
    const bool lfAfterCr = c == '\n' && afterCr_;
    afterCr_ = c == '\r';
    if (lfAfterCr || c == '\0') continue;  // the LF of CR LF; byte 0 is no key
    return std::string(1, c == '\n' ? '\r' : c);
  }
}

}  // namespace tavrin
