#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/line_sink.h"
#include "console/piped_keys.h"
#include "console/signal_record.h"
#include "console/transcript_sink.h"
#include "console/tty_keys.h"
#include "console/vt_sink.h"

#include "common/utf8.h"

namespace tavrin {
namespace {

constexpr int kUsualRows = 25;

// The console that is open, for the two hooks that cannot be handed one: exit() without
// closing, and an exception that nothing catches.
PlatformConsole* gOpen = nullptr;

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

int terminalRows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return kUsualRows;
}

// True when the terminal says it has fewer than 80 columns (one that does not say is taken
// for a wide one).
bool terminalIsNarrow(int fd) {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_col < kScreenColumns;
}

// A terminal that cannot show the 80-column screen with escape sequences.
bool terminalWantsLines(int fd) {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0 || terminalIsNarrow(fd);
}

// The keyboard stays in the terminal's own line mode, whose echo shows the answers.
void keepKeysInLineMode(PlatformConsole& platform) {
  if (!platform.ttyKeys) return;
  LineSink* lines = platform.lines;
  const bool echo = (platform.terminal.savedMode.c_lflag & ECHO) != 0;
  platform.ttyKeys->setLineMode(echo && lines
                                    ? std::function<void(std::string_view)>(
                                          [lines](std::string_view typed) { lines->echoed(typed); })
                                    : nullptr);
}

// Narrower than 80 columns while the run goes on: the screen drawn so far is left tidy, and
// from the next row on it goes out as lines, the keyboard in its own line mode.
void switchToLines(PlatformConsole& platform) {
  const ScreenModel& model = platform.console->screen();
  platform.vt->suspend(model);
  platform.terminal.rawWanted = false;
  platform.terminal.leaveRaw();
  auto lines = std::make_unique<LineSink>(platform.screenFd, model, platform.utf8);
  platform.lines = lines.get();
  platform.console->setSink(lines.get());
  platform.retiredSink = std::move(platform.sink);
  platform.sink = std::move(lines);
  platform.vt = nullptr;
  keepKeysInLineMode(platform);
}

// Keys one by one without echo; Ctrl-C and Ctrl-Z stay signals; Enter arrives as 13.
termios rawModeOf(const termios& saved) {
  termios raw = saved;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The terminal put back, the process stopped as the shell asked, and once continued the
// keyboard raw again and the screen repainted.
void suspend(PlatformConsole& platform) {
  if (platform.vt) platform.vt->suspend(platform.console->screen());
  platform.terminal.leaveRaw();
  stopAsAsked();
}

void closeAtExit() {
  if (gOpen) closePlatformConsole(*gOpen);
}

// An exception that nothing catches still leaves the terminal as it was found.
[[noreturn]] void restoreAndAbort() {
  if (gOpen) {
    PlatformConsole& platform = *gOpen;
    gOpen = nullptr;
    if (platform.vt) platform.vt->finish(platform.console->screen());
    platform.terminal.leaveRaw();
  }
  std::abort();
}

}  // namespace

void TerminalState::enterRawIfForeground() {
  BlockedSignals blocked;
  if (rawWanted && !rawActive && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() &&
      ::tcsetattr(STDIN_FILENO, TCSANOW, &rawMode) == 0) {
    rawActive = true;
  }
}

void TerminalState::leaveRaw() {
  BlockedSignals blocked;
  if (rawActive) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    rawActive = false;
  }
}

PlatformConsole::~PlatformConsole() { closePlatformConsole(*this); }

std::unique_ptr<PlatformConsole> openPlatformConsole(int screenFd, bool quiet) {
  openClosedStandardDescriptors();
  // Output to a reader that has gone is dropped, never a reason to die.
  std::signal(SIGPIPE, SIG_IGN);

  auto platform = std::make_unique<PlatformConsole>();
  PlatformConsole* self = platform.get();
  platform->screenFd = screenFd;
  platform->screenIsTerminal = ::isatty(screenFd) == 1;
  const bool utf8 = localeIsUtf8();
  platform->utf8 = utf8;
  const bool shown = !quiet;
  const bool lineMode = shown && platform->screenIsTerminal && terminalWantsLines(screenFd);
  const int rows =
      shown && platform->screenIsTerminal && !lineMode ? terminalRows(screenFd) : kUsualRows;
  if (quiet) {
    // Nothing of the screen is shown: only the results, as plain lines.
    platform->screenIsTerminal = false;
    platform->results = std::make_unique<ResultLines>(screenFd);
  } else if (lineMode) {
    auto lines = std::make_unique<LineSink>(screenFd, rows, utf8);
    platform->lines = lines.get();
    platform->sink = std::move(lines);
  } else if (platform->screenIsTerminal) {
    auto vt = std::make_unique<VtSink>(screenFd, rows, utf8);
    platform->vt = vt.get();
    platform->sink = std::move(vt);
  } else {
    platform->sink = std::make_unique<TranscriptSink>(screenFd);
  }

  TerminalState& terminal = platform->terminal;
  auto onSignal = [self] {
    if (signalRecorded()) serveSignals(*self);
  };
  if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &terminal.savedMode) == 0) {
    terminal.keyboardIsTerminal = true;
    terminal.rawMode = rawModeOf(terminal.savedMode);
    auto keys = std::make_unique<TtyKeys>(STDIN_FILENO, utf8, terminal.savedMode.c_cc[VERASE]);
    keys->setOnSignal(onSignal);
    platform->ttyKeys = keys.get();
    platform->keys = std::move(keys);
  } else {
    auto keys = std::make_unique<PipedKeys>(STDIN_FILENO);
    keys->setOnSignal(onSignal);
    platform->keys = std::move(keys);
  }
  platform->console = std::make_unique<Console>(rows, platform->sink.get(), platform->keys.get());
  if (platform->results) platform->console->setResultLines(platform->results.get());
  platform->console->setSignalCheck(onSignal);
  platform->console->setUtf8Text(utf8);

  installSignalHandlers(terminal.keyboardIsTerminal || platform->screenIsTerminal);
  if (lineMode) {
    keepKeysInLineMode(*platform);
  } else if (terminal.keyboardIsTerminal && shown) {
    terminal.rawWanted = true;
    terminal.enterRawIfForeground();
  }

  static bool atExitSet = false;
  if (!atExitSet) atExitSet = std::atexit(closeAtExit) == 0;
  std::set_terminate(restoreAndAbort);
  gOpen = self;
  return platform;
}

void closePlatformConsole(PlatformConsole& platform) {
  if (gOpen != &platform) return;
  gOpen = nullptr;
  if (platform.console) {
    platform.console->setSignalCheck(nullptr);
    platform.console->finish();
  }
  platform.terminal.rawWanted = false;
  platform.terminal.leaveRaw();
  // From here on a signal just ends the program; an ending one recorded meanwhile is
  // raised again by runOnPlatformConsole.
  restoreDefaultSignalHandlers();
}

void serveSignals(PlatformConsole& platform) {
  if (!signalRecorded()) return;
  if (const int ending = recordedEnding()) throw EndingSignal{ending};
  bool repaint = false;
  if (takeStop()) {
    suspend(platform);
    repaint = true;
  }
  if (takeContinue()) repaint = true;
  if (takeResize() && platform.vt) {
    if (terminalIsNarrow(platform.screenFd)) {
      switchToLines(platform);
    } else {
      platform.vt->resize(terminalRows(platform.screenFd));
      repaint = true;
    }
  }
  if (repaint) {
    platform.terminal.enterRawIfForeground();
    if (platform.vt) platform.vt->repaint();
    platform.console->flush();
  }
}

int runOnPlatformConsole(const std::function<int(PlatformConsole&)>& body, int screenFd,
                         bool quiet) {
  std::unique_ptr<PlatformConsole> platform = openPlatformConsole(screenFd, quiet);
  int status = 0;
  int ending = 0;
  try {
    status = body(*platform);
  } catch (const EndingSignal& signal) {
    ending = signal.number;
  }
  closePlatformConsole(*platform);
  if (ending == 0) ending = recordedEnding();
  if (ending != 0) raiseAgain(ending);
  return status;
}

}  // namespace tavrin
