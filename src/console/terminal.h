// The real console of the process: standard output drawn as a terminal (escape sequences,
// code-page-437 glyphs as UTF-8) or as a plain transcript when redirected; standard input
// read raw from a terminal or byte by byte from a pipe. The signal handlers only record;
// this console acts on the record, and restores the terminal on every end.
#pragma once

#include <termios.h>

#include <functional>
#include <memory>

#include "console/console.h"
#include "console/result_lines.h"

namespace tavrin {

class LineSink;
class TtyKeys;
class VtSink;

// What the program changed on the terminal and must put back: the keyboard's mode as it
// was found and the raw mode the program reads keys in.
struct TerminalState {
  bool keyboardIsTerminal = false;  // standard input is a terminal whose mode is ours to set
  termios savedMode{};
  termios rawMode{};
  bool rawWanted = false;  // the keyboard belongs in raw mode while the program runs
  bool rawActive = false;  // and is in raw mode now

  // Raw mode, when wanted and the program is in the terminal's foreground. Both changes
  // are made with the signals blocked, so the bookkeeping always matches the terminal.
  void enterRawIfForeground();
  void leaveRaw();
};

struct PlatformConsole {
  PlatformConsole() = default;
  PlatformConsole(const PlatformConsole&) = delete;
  PlatformConsole& operator=(const PlatformConsole&) = delete;
  ~PlatformConsole();  // closes the console if that has not been done

  TerminalState terminal;
  std::unique_ptr<ScreenSink> sink;
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<Console> console;
  VtSink* vt = nullptr;                     // the sink, when it draws on a terminal
  LineSink* lines = nullptr;                // the sink, when it writes lines on a terminal
  TtyKeys* ttyKeys = nullptr;               // the keys, when they come from a terminal
  std::unique_ptr<ScreenSink> retiredSink;  // a sink the run has switched away from
  std::unique_ptr<ResultLines> results;     // a quiet run's result lines
  int screenFd = 1;                         // standard output, or standard error
  bool screenIsTerminal = false;            // the screen's descriptor is a terminal
  bool utf8 = false;                        // the locale's character set is UTF-8
};

// Sets up the terminal (raw keyboard, signal handlers) when there is one. The screen goes
// to screenFd (standard output or standard error) and has the terminal's height when that
// is a terminal that shows the 80-column screen, 25 rows otherwise. A terminal that cannot
// (TERM unset or "dumb", fewer than 80 columns) gets lines, with the keyboard left in its
// own line mode. A quiet console shows nothing but its result lines, as plain lines on
// screenFd, and leaves the keyboard as it is. The console is also closed at exit() when
// the program ends without closing it.
std::unique_ptr<PlatformConsole> openPlatformConsole(int screenFd = 1, bool quiet = false);

// Final drawing and the terminal put back as it was found. Safe to call more than once.
void closePlatformConsole(PlatformConsole& platform);

// Acts on the recorded signals: throws EndingSignal for an ending one; serves a stop (the
// terminal put back, the process stopped, raw mode and the screen back once continued), a
// continue and a resize (narrower than 80 columns: lines from the next row on, for the rest
// of the run; otherwise a repaint at the new size), after which the run goes on.
void serveSignals(PlatformConsole& platform);

// Runs body with the platform console open and ends as the program does: an EndingSignal
// from body (or an ending signal recorded by the time the console is closed) closes the
// console and is raised again; otherwise body's status is returned.
int runOnPlatformConsole(const std::function<int(PlatformConsole&)>& body, int screenFd = 1,
                         bool quiet = false);

}  // namespace tavrin
