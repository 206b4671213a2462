#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/piped_keys.h"
#include "console/transcript_sink.h"
#include "console/tty_keys.h"
#include "console/vt_sink.h"

namespace tavrin {
namespace {

constexpr int kUsualRows = 25;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handlers need; written before the handlers are installed.
termios gSavedMode;
termios gRawMode;
volatile std::sig_atomic_t gRawWanted = 0;  // the keyboard belongs in raw mode
volatile std::sig_atomic_t gRawActive = 0;  // and is in raw mode now
volatile std::sig_atomic_t gDrawing = 0;    // standard output is a terminal we draw on
volatile std::sig_atomic_t gScreenRows = kUsualRows;
PlatformConsole* gOpen = nullptr;

bool localeIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 =
      codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, previous.c_str());  // the rest of the program keeps the C rules
  return utf8;
}

// A standard descriptor that was closed when the program started is opened on /dev/null.
// Otherwise the first file the program opens would take its number: keys would be read
// from the input file, and the screen written into a page file.
void openClosedStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

int terminalRows() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return kUsualRows;
}

// Async-signal-safe: colours, cursor and keyboard mode back as the shell expects them.
void restoreFromSignal() {
  if (gDrawing) {
    char sequence[kRestoreSequenceMax + 1];
    sequence[0] = '\x18';  // cancels an escape sequence cut short by the signal
    const std::size_t length =
        1 + formatRestoreSequence(sequence + 1, gRowBelowDrawing, gScreenRows);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::write(STDOUT_FILENO, sequence + done, length - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  if (gRawActive) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
}

void onEndingSignal(int signal) {
  restoreFromSignal();
  ::_exit(128 + signal);
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// Raw mode is put back only when the program is in the terminal's foreground again.
void enterRawModeIfForeground() {
  if (gRawWanted && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() &&
      ::tcsetattr(STDIN_FILENO, TCSANOW, &gRawMode) == 0) {
    gRawActive = 1;
  }
}

void onStopSignal(int signal) {
  const int savedErrno = errno;
  restoreFromSignal();
  gRawActive = 0;
  handle(signal, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);  // stops here until SIGCONT
  handle(signal, onStopSignal);
  enterRawModeIfForeground();
  gRepaintRequested = 1;
  errno = savedErrno;
}

// Continued (also after a stop that was not ours to see) or resized: raw mode back, repaint.
void onContinueSignal(int) {
  const int savedErrno = errno;
  enterRawModeIfForeground();
  gRepaintRequested = 1;
  errno = savedErrno;
}

void closeAtExit() {
  if (gOpen) closePlatformConsole(*gOpen);
}

// An exception that nothing catches still leaves the terminal as it was found.
[[noreturn]] void restoreAndAbort() {
  restoreFromSignal();
  std::abort();
}

}  // namespace

PlatformConsole::~PlatformConsole() { closePlatformConsole(*this); }

std::unique_ptr<PlatformConsole> openPlatformConsole() {
  openClosedStandardDescriptors();
  // Output to a reader that has gone is dropped, never a reason to die.
  std::signal(SIGPIPE, SIG_IGN);

  auto platform = std::make_unique<PlatformConsole>();
  platform->screenIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  const bool utf8 = localeIsUtf8();
  const int rows = platform->screenIsTerminal ? terminalRows() : kUsualRows;
  gScreenRows = rows;
  if (platform->screenIsTerminal) {
    platform->sink = std::make_unique<VtSink>(STDOUT_FILENO, rows, utf8);
  } else {
    platform->sink = std::make_unique<TranscriptSink>(STDOUT_FILENO);
  }

  TtyKeys* ttyKeys = nullptr;
  if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &gSavedMode) == 0) {
    gRawMode = gSavedMode;
    // Keys one by one without echo; Ctrl-C and Ctrl-Z stay signals; Enter arrives as 13.
    gRawMode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    gRawMode.c_lflag |= ISIG;
    gRawMode.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    gRawMode.c_cc[VMIN] = 1;
    gRawMode.c_cc[VTIME] = 0;
    auto keys = std::make_unique<TtyKeys>(STDIN_FILENO, utf8, gSavedMode.c_cc[VERASE]);
    ttyKeys = keys.get();
    platform->keys = std::move(keys);
  } else {
    platform->keys = std::make_unique<PipedKeys>(STDIN_FILENO);
  }
  platform->console = std::make_unique<Console>(rows, platform->sink.get(), platform->keys.get());

  gDrawing = platform->screenIsTerminal;
  for (int s : kEndingSignals) handle(s, onEndingSignal);
  if (ttyKeys || platform->screenIsTerminal) {
    handle(SIGTSTP, onStopSignal);
    handle(SIGCONT, onContinueSignal);
    handle(SIGWINCH, onContinueSignal);
  }
  if (ttyKeys) {
    gRawWanted = 1;
    enterRawModeIfForeground();
    Console* console = platform->console.get();
    ttyKeys->setOnInterrupt([console] { console->flush(); });
  }

  static bool atExitSet = false;
  if (!atExitSet) atExitSet = std::atexit(closeAtExit) == 0;
  std::set_terminate(restoreAndAbort);
  gOpen = platform.get();
  return platform;
}

void closePlatformConsole(PlatformConsole& platform) {
  if (gOpen != &platform) return;
  gOpen = nullptr;
  if (platform.console) platform.console->finish();
  gDrawing = 0;  // the sink has written the restore sequences
  // From here on a signal just ends the program.
  for (int s : {SIGTSTP, SIGCONT, SIGWINCH}) std::signal(s, SIG_DFL);
  gRawWanted = 0;
  if (gRawActive) {
    gRawActive = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
  }
}

}  // namespace tavrin
