#include "console/piped_keys.h"

#include <unistd.h>

#include <cerrno>

#include "console/signal_record.h"

namespace tavrin {

bool PipedKeys::awaitInput(int timeoutMs) {
  for (;;) {
    switch (waitReadable(fd_, timeoutMs)) {
      case WaitResult::Ready:
        return true;
      case WaitResult::TimedOut:
        return false;
      case WaitResult::Signalled:
        if (!onSignal_) return timeoutMs != 0;  // nothing acts on the record: just read
        onSignal_();                            // throws for an ending signal
        break;
    }
  }
}

bool PipedKeys::fill(bool block) {
  if (ended_) return false;
  if (!awaitInput(block ? -1 : 0)) return false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.assign(chunk, static_cast<std::size_t>(n));
      used_ = 0;
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      // Nothing there yet (a non-blocking pipe), or a signal came: the signal is looked
      // at first, and only then is the input waited for again.
      if (!awaitInput(block ? -1 : 0)) return false;
      continue;
    }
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
