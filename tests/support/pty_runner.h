// Starts a program (normally the built tavrin) in a pseudo-terminal of a given size, feeds
// it keys, and reads what it draws into libvterm, so tests see the cells (glyph and
// colours), the cursor and its visibility as a real terminal would show them; after the
// program has ended, the pseudo-terminal's mode (termios) is still there to inspect.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testing {

struct PtyOptions {
  std::vector<std::string> args;  // the arguments after the program name
  std::string dir;                // working directory; empty keeps the current one
  int rows = 25;
  int columns = 80;
  // Added to (or replacing in) the environment, each "NAME=value"; TERM=xterm and
  // LC_ALL=C.UTF-8 are set unless given here.
  std::vector<std::string> env;
};

struct PtyCell {
  char32_t glyph = U' ';  // the cell's character (a blank for an empty cell)
  // Colours as PC palette numbers (0 to 15), mapped back from the terminal's 16 colours;
  // -1 when the cell has the terminal's default colour, -2 for any other colour.
  int fg = -1;
  int bg = -1;
  bool bold = false;
};

// The terminal colour index (0 to 15, SGR 30-37 / 90-97 order) that shows PC colour pc.
int ansiFromPc(int pc);
// The PC colour that terminal colour index ansi shows.
int pcFromAnsi(int ansi);

// A change of the cursor's visibility, with the screen as it stood when it came.
struct CursorChange {
  bool visible;
  std::string screen;  // screenText() at that moment
};

class PtySession {
 public:
  PtySession(const std::string& program, const PtyOptions& options);
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Sends bytes as typed keys ("\r" is Enter, "\x1b[A" cursor up).
  void type(std::string_view keys);
  // Resizes the terminal, as a user dragging its window does (the program gets SIGWINCH).
  void resize(int rows, int columns);

  // Reads the program's output until pred holds or the timeout passes; true when it held.
  bool waitFor(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // waitFor: some row of the screen holds text (UTF-8).
  bool waitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads until the program has ended and its output is drained; returns the exit status
  // (128 + signal when killed by one), or -1 when it did not end in time (it is then killed).
  int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool running() const { return !exited_; }

  // 1-based row and column.
  PtyCell cell(int row, int column) const;
  // The glyphs of a row as UTF-8, trailing blanks removed.
  std::string rowText(int row) const;
  // Every row joined with "\n", for failure messages.
  std::string screenText() const;
  int cursorRow() const;     // 1-based
  int cursorColumn() const;  // 1-based
  bool cursorVisible() const { return cursorVisible_; }
  // Every change of visibility, in order.
  const std::vector<CursorChange>& cursorChanges() const { return cursorChanges_; }
  // Shape as set by the program: 1 block, 2 underline, 3 bar; 0 when never set.
  int cursorShape() const { return cursorShape_; }

  // The pseudo-terminal's mode before the program started, and as it is now (after the
  // program ended: as the program left it).
  const termios& initialMode() const { return initialMode_; }
  termios currentMode() const;

  // Every byte the program wrote.
  const std::string& rawOutput() const { return raw_; }

  struct Terminal;

 private:
  // One read of available output, waiting up to timeout; false when nothing came.
  bool pump(std::chrono::milliseconds timeout);
  void reap(bool block);

  std::unique_ptr<Terminal> term_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitStatus_ = -1;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  std::vector<CursorChange> cursorChanges_;
  termios initialMode_{};
  std::string raw_;
};

// The modes agree in what a program may change: canonical input, echo, signals, and the
// input and output processing flags.
bool sameTerminalMode(const termios& a, const termios& b);

}  // namespace tavrin::testing
