#include "console/signal_record.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin {

namespace detail {
volatile std::sig_atomic_t gEnding = 0;
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gContinue = 0;
volatile std::sig_atomic_t gResize = 0;
}  // namespace detail

namespace {

using detail::gContinue;
using detail::gEnding;
using detail::gResize;
using detail::gStop;

constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

void onSignal(int signal) {
  switch (signal) {
    case SIGTSTP:
      gStop = 1;
      break;
    case SIGCONT:
      gContinue = 1;
      break;
    case SIGWINCH:
      gResize = 1;
      break;
    default:
      if (gEnding == 0) gEnding = signal;
      break;
  }
}

sigset_t watchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  for (int s : kJobSignals) sigaddset(&set, s);
  return set;
}

void setAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = watchedSignals();
  action.sa_flags = 0;  // no SA_RESTART: a wait or a read returns with EINTR
  ::sigaction(signal, &action, nullptr);
}

bool take(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

void installSignalHandlers(bool jobControl) {
  for (int s : kEndingSignals) {
    struct sigaction previous {};
    // A signal the program was started with ignored (nohup, a background job) stays ignored.
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    setAction(s, onSignal);
  }
  if (jobControl) {
    for (int s : kJobSignals) setAction(s, onSignal);
  }
}

void restoreDefaultSignalHandlers() {
  sigset_t watched = watchedSignals();
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction previous {};
    if (sigismember(&watched, s) == 1 && ::sigaction(s, nullptr, &previous) == 0 &&
        previous.sa_handler == onSignal) {
      std::signal(s, SIG_DFL);
    }
  }
}

int recordedEnding() { return gEnding; }
bool takeStop() { return take(gStop); }
bool takeContinue() { return take(gContinue); }
bool takeResize() { return take(gResize); }

WaitResult waitReadable(int fd, int timeoutMs) {
  const sigset_t watched = watchedSignals();
  sigset_t open;
  ::sigprocmask(SIG_BLOCK, &watched, &open);
  if (signalRecorded()) {
    ::sigprocmask(SIG_SETMASK, &open, nullptr);
    return WaitResult::Signalled;
  }
  pollfd p{fd, POLLIN, 0};
  timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  // The mask during the wait is the one from before the block: a signal that comes now
  // interrupts the wait instead of falling between the look and the wait.
  const int ready = ::ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &open);
  const int savedErrno = errno;
  ::sigprocmask(SIG_SETMASK, &open, nullptr);
  if (ready < 0) {
    errno = savedErrno;
    return savedErrno == EINTR || signalRecorded() ? WaitResult::Signalled : WaitResult::Ready;
  }
  if (signalRecorded()) return WaitResult::Signalled;
  return ready == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

WaitResult waitWritable(int fd) {
  const sigset_t watched = watchedSignals();
  sigset_t open;
  ::sigprocmask(SIG_BLOCK, &watched, &open);
  for (;;) {
    if (recordedEnding() != 0) {
      ::sigprocmask(SIG_SETMASK, &open, nullptr);
      return WaitResult::Signalled;
    }
    pollfd p{fd, POLLOUT, 0};
    // As for waitReadable: the signals are let in only during the wait itself.
    const int ready = ::ppoll(&p, 1, nullptr, &open);
    if (ready < 0 && errno == EINTR) continue;  // looked at again above
    ::sigprocmask(SIG_SETMASK, &open, nullptr);
    return WaitResult::Ready;
  }
}

BlockedSignals::BlockedSignals() {
  const sigset_t watched = watchedSignals();
  ::sigprocmask(SIG_BLOCK, &watched, &previous_);
}

BlockedSignals::~BlockedSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

namespace {

// The signal's default action, unblocked, and the signal raised.
void raiseWithDefaultAction(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

}  // namespace

void stopAsAsked() {
  raiseWithDefaultAction(SIGTSTP);  // stops here until SIGCONT
  setAction(SIGTSTP, onSignal);
}

void raiseAgain(int signal) {
  raiseWithDefaultAction(signal);
  ::_exit(128 + signal);
}

}  // namespace tavrin
