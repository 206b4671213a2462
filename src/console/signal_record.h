// What the signal handlers record, and the waits that see the record without a race. The
// handlers do nothing but record; the program acts on the record at its next look: a long
// loop once per line or page, a key wait as soon as the signal comes (the signals are
// blocked from the look to the wait, which unblocks them atomically).
#pragma once

#include <csignal>

namespace tavrin {

// An ending signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) on its way from the look that found it
// up to main, which closes the files, restores the terminal and raises the signal again.
// It is no std::exception, so no mode takes it for a failure of its own.
struct EndingSignal {
  int number;
};

inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Installs the recording handlers (without SA_RESTART, so a wait returns with EINTR) for
// the ending signals that were not ignored when the program started, and, with jobControl,
// for SIGTSTP, SIGCONT and SIGWINCH.
void installSignalHandlers(bool jobControl);
// Every signal back to its default action; a recorded stop is served by the caller.
void restoreDefaultSignalHandlers();

namespace detail {
// The record. Only the handlers and the take functions of signal_record.cc write it.
extern volatile std::sig_atomic_t gEnding;
extern volatile std::sig_atomic_t gStop;
extern volatile std::sig_atomic_t gContinue;
extern volatile std::sig_atomic_t gResize;
}  // namespace detail

// True when any signal has been recorded and not yet taken. Inline: long loops look once a
// line.
inline bool signalRecorded() {
  return detail::gEnding != 0 || detail::gStop != 0 || detail::gContinue != 0 ||
         detail::gResize != 0;
}
// The ending signal recorded first, 0 when none.
int recordedEnding();
// Each true once per recorded signal of its kind.
bool takeStop();
bool takeContinue();
bool takeResize();

enum class WaitResult { Ready, TimedOut, Signalled };
// Waits until fd is readable (or at an error or end) or timeoutMs pass (-1: no limit). The
// signals are blocked from the look at the record to the wait; a signal recorded before or
// during it gives Signalled.
WaitResult waitReadable(int fd, int timeoutMs);
// Waits until fd can take more bytes (or at an error); an ending signal recorded before or
// during the wait gives Signalled. Other signals are left for the next look.
WaitResult waitWritable(int fd);

// The ending and job-control signals blocked for the life of the object: raw-mode changes
// and their bookkeeping go together.
class BlockedSignals {
 public:
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
};

// Stops the process as SIGTSTP with its default action would (the recording handler is
// back once it is continued).
void stopAsAsked();

// Puts back the default action of signal and raises it, so that the parent sees how the
// program ended; exits with 128 + signal if the signal does not end it.
[[noreturn]] void raiseAgain(int signal);

}  // namespace tavrin
