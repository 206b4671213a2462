/*
 * Turns terminal bytes into keys for callers that poll or block. Both ways go through readInput,
 * which waits for input or a recorded signal, feeds the decoder and notes the time; that time
 * decides when an unfinished sequence is given up.
 */
#include "console/tty_keys.h"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/signal_record.h"

namespace tavrin {
namespace {

int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

bool TtyKeys::readInput(int timeoutMs) {
  switch (waitReadable(fd_, timeoutMs)) {
    case WaitResult::Signalled:
      if (!onSignal_) return false;
      onSignal_();
      return true;  // not timed out; the caller looks again
    case WaitResult::TimedOut:
      return false;
    case WaitResult::Ready:
      break;
  }
  char chunk[256];
  const ssize_t n = ::read(fd_, chunk, sizeof chunk);
  if (n > 0) {
    const std::string_view bytes(chunk, static_cast<std::size_t>(n));
    if (lineMode_) {
      if (onEcho_) onEcho_(bytes);
      // bytes views this same buffer, so the decoder sees Enter as "\r" while onEcho_ has already
      // had the original line end.
      for (ssize_t i = 0; i < n; ++i) {
        if (chunk[i] == '\n') chunk[i] = '\r';
      }
    }
    decoder_.feed(bytes);
    pendingSinceMs_ = nowMs();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;  // the terminal has gone
  }
  return true;
}

std::string TtyKeys::poll() {
  if (!decoder_.hasKey()) {
    while (!ended_ && !decoder_.hasKey() && readInput(0)) {
    }
    if (decoder_.incomplete() && nowMs() - pendingSinceMs_ >= kLoneEscMs) decoder_.timeOut();
  }
  return decoder_.hasKey() ? decoder_.takeKey() : std::string();
}

std::string TtyKeys::wait() {
  while (!decoder_.hasKey()) {
    if (ended_) {
      decoder_.timeOut();
      // After the end of input each further wait yields Enter, so a caller is not left blocked.
      if (!decoder_.hasKey()) return "\r";
      break;
    }
    int timeout = -1;
    if (decoder_.incomplete()) {
      // With bytes read at 1000 and now 1012, 18 ms remain. The floor of 0 matters because -1
      // would wait without limit.
      timeout = static_cast<int>(std::max<int64_t>(0, pendingSinceMs_ + kLoneEscMs - nowMs()));
    }
    if (!readInput(timeout)) decoder_.timeOut();
  }
  return decoder_.takeKey();
}

void TtyKeys::discard() {
  ::tcflush(fd_, TCIFLUSH);
  decoder_.clear();
}

}  // namespace tavrin
