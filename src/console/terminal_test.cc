/*
 * Runs the platform console in forked child processes and checks from outside what reached the
 * terminal or the pipe. PtyChild holds the master side of a pseudo-terminal: a test reads until a
 * marker shows how far the child has got, types bytes or sends a signal, then collects the exit
 * status. What is read gathers in output, which is later fed to a Terminal to check the resulting
 * screen. A child cannot report to the parent's test framework, so its own checks come back as
 * distinct exit codes.
 */
#include "console/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "support/vterm_test_screen.h"

namespace tavrin {
namespace {

// Differs from the 25 rows used without a terminal, so a matching row count proves the size was
// read from the pseudo-terminal.
constexpr int kRows = 12;

// A child process running the platform console in a pseudo-terminal of kRows rows.
struct PtyChild {
  // body runs with the platform console open; start, when given, runs instead of all that.
  explicit PtyChild(const std::function<int(PlatformConsole&)>& body,
                    const std::function<int()>& start = nullptr) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = 80;
    int slave = -1;
    // On failure pid stays -1, and the destructor then has nothing to kill or wait for.
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    ::tcgetattr(master, &initialMode);  // before the child can change it
    pid = ::fork();
    if (pid == 0) {
      ::close(master);
      // Makes the slave the child's controlling terminal as well as its standard streams; without
      // that, a typed Ctrl-C would raise no signal.
      if (::login_tty(slave) != 0) ::_exit(99);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::setenv("TERM", "xterm", 1);  // whatever terminal the tests themselves run in
      // Leaving by _exit keeps the child from returning into its copy of the test run.
      if (start) ::_exit(start());
      ::_exit(runOnPlatformConsole(body));
    }
    ::close(slave);
  }
  ~PtyChild() {
    // Reached when a failed assertion leaves the test early. Once reaped, the pid may belong to
    // another process and must not be signalled.
    if (pid > 0 && !reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (master >= 0) ::close(master);
  }
  // Reads the child's output until it holds text or the child has ended.
  bool readUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An empty text never ends the loop, so the call reads on until the child has gone.
    while (text.empty() || output.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      const ssize_t n = ::read(master, chunk, sizeof chunk);
      // On Linux, reading the master fails with EIO once the slave side is closed, so an error
      // here is the normal end of output.
      if (n <= 0) return text.empty();  // the child has gone
      output.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  termios mode() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(master, &t), 0);
    return t;
  }
  int exitStatus() {
    // Output is drained before waiting, because a child blocked on a full terminal buffer would
    // never exit.
    readUntil("");
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    reaped = true;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid = -1;
  int master = -1;
  termios initialMode{};
  bool reaped = false;
  std::string output;
};

// Signals stay enabled in this raw mode, so Ctrl-C still interrupts; with ICRNL off, Enter arrives
// as "\r".
bool isRaw(const termios& t) {
  return !(t.c_lflag & (ICANON | ECHO)) && (t.c_lflag & ISIG) && !(t.c_iflag & (ICRNL | IXON));
}

TEST(PlatformConsole, DrawsOnATerminalInRawModeAndPutsItBack) {
  PtyChild child([](PlatformConsole& platform) {
    Console& console = *platform.console;
    if (!platform.screenIsTerminal || console.screen().rows != kRows) return 10;
    if (!console.keyboardIsTerminal()) return 11;
    console.setCursorVisible(false);
    console.setColor(15, 0);
    console.clearScreen();
    console.writeLine("\xC9\xCD\xBB ready");
    // The length is given because the key begins with a zero byte, where a plain literal would
    // end.
    if (console.waitKey() != std::string("\0H", 2)) return 12;
    if (console.waitKey() != "\r") return 13;
    if (console.waitKey() != "\b") return 14;
    console.setColor(7);
    console.writeLine("got them");
    return 0;
  });
  ASSERT_GT(child.pid, 0);
  const bool cooked = !isRaw(child.initialMode);
  ASSERT_TRUE(child.readUntil("ready"));
  EXPECT_TRUE(cooked);
  EXPECT_TRUE(isRaw(child.mode()));
  // Up arrow, Enter and DEL, which the child expects as "\0H", "\r" and "\b".
  child.type("\x1b[A\r\x7f");
  EXPECT_EQ(child.exitStatus(), 0);
  const termios after = child.mode();
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
  EXPECT_TRUE(after.c_iflag & ICRNL);

  Terminal terminal(kRows);
  terminal.feed(child.output);
  EXPECT_EQ(terminal.rowText(1), "╔═╗ ready");
  EXPECT_EQ(terminal.fg(1, 1), 15);
  EXPECT_EQ(terminal.rowText(2), "got them");
  EXPECT_TRUE(terminal.cursorVisible);
  // The last row with text is 2 and the cursor stands at row 3, column 1, so the restored cursor
  // goes to max(2 + 1, 3) = 3.
  EXPECT_EQ(terminal.cursorRow(), 3);
  EXPECT_EQ(terminal.cursorColumn(), 1);
}

TEST(PlatformConsole, EndingSignalsRestoreTheTerminalAndExitWith128PlusTheSignal) {
  struct Case {
    int signal;
    bool fromKeyboard;
  };
  for (const Case c :
       {Case{SIGINT, true}, Case{SIGQUIT, true}, Case{SIGTERM, false}, Case{SIGHUP, false}}) {
    PtyChild child([](PlatformConsole& platform) {
      Console& console = *platform.console;
      console.setCursorVisible(false);
      console.writeLine("waiting");
      console.waitKey();
      return 0;
    });
    ASSERT_TRUE(child.readUntil("waiting")) << c.signal;
    // Typed control bytes pass through the terminal's own signal handling, which also proves that
    // raw mode left it on.
    if (c.fromKeyboard) {
      child.type(c.signal == SIGINT ? "\x03" : "\x1c");
    } else {
      ::kill(child.pid, c.signal);
    }
    // The signal is raised again after the console closes, so the child dies of it: SIGINT, 2,
    // gives 130.
    EXPECT_EQ(child.exitStatus(), 128 + c.signal);
    EXPECT_TRUE(child.mode().c_lflag & ICANON) << c.signal;
    Terminal terminal(kRows);
    terminal.feed(child.output);
    EXPECT_TRUE(terminal.cursorVisible) << c.signal;
    EXPECT_EQ(terminal.cursorRow(), 2) << c.signal;
  }
}

TEST(PlatformConsole, AnExitWithoutClosingStillPutsTheTerminalBack) {
  PtyChild child([](PlatformConsole& platform) {
    platform.console->setCursorVisible(false);
    platform.console->writeLine("leaving");
    // std::exit does not unwind the stack, so no local destructor can restore the terminal; the
    // close at exit() has to.
    std::exit(3);
    return 0;
  });
  EXPECT_EQ(child.exitStatus(), 3);
  EXPECT_TRUE(child.mode().c_lflag & ICANON);
  Terminal terminal(kRows);
  terminal.feed(child.output);
  EXPECT_EQ(terminal.rowText(1), "leaving");
  EXPECT_TRUE(terminal.cursorVisible);
}

TEST(PlatformConsole, AnExceptionNothingCatchesStillPutsTheTerminalBack) {
  // The return type is spelled out because the body has no return statement to deduce it from.
  PtyChild child([](PlatformConsole& platform) -> int {
    platform.console->setCursorVisible(false);
    platform.console->writeLine("failing");
    // Sends the hidden cursor to the terminal first, so that the visible cursor checked below must
    // come from the restore.
    platform.console->flush();
    std::terminate();  // where an exception that nothing catches ends
  });
  EXPECT_EQ(child.exitStatus(), 128 + SIGABRT);
  EXPECT_TRUE(child.mode().c_lflag & ICANON);
  Terminal terminal(kRows);
  terminal.feed(child.output);
  EXPECT_TRUE(terminal.cursorVisible);
}

// Ctrl-Z under job control: a small shell in the pseudo-terminal runs the console as a job,
// reports the terminal's mode while the job is stopped, and continues it in the foreground.
TEST(PlatformConsole, SuspendPutsTheTerminalBackAndContinueRepaints) {
  PtyChild shell([](PlatformConsole&) { return 0; },
                 [] {
                   // A background process that calls tcsetpgrp is stopped by SIGTTOU unless it
                   // ignores the signal. The job inherits this for its own call, then goes back to
                   // the default.
                   std::signal(SIGTTOU, SIG_IGN);
                   const pid_t job = ::fork();
                   // Job and shell both set the process group and the foreground, since either may
                   // run first after the fork.
                   if (job == 0) {
                     ::setpgid(0, 0);
                     ::tcsetpgrp(STDIN_FILENO, ::getpid());
                     std::signal(SIGTTOU, SIG_DFL);
                     auto platform = openPlatformConsole();
                     Console& console = *platform->console;
                     console.setCursorVisible(false);
                     console.writeLine("job ready");
                     console.waitKey();
                     console.writeLine("resumed");
                     closePlatformConsole(*platform);
                     ::_exit(0);
                   }
                   ::setpgid(job, job);
                   ::tcsetpgrp(STDIN_FILENO, job);
                   // WUNTRACED lets the wait return when the job stops, not only when it ends.
                   int status = 0;
                   ::waitpid(job, &status, WUNTRACED);
                   if (!WIFSTOPPED(status)) return 20;
                   termios mode{};
                   ::tcgetattr(STDIN_FILENO, &mode);
                   const std::string report =
                       (mode.c_lflag & ICANON) ? "[stopped, cooked]" : "[stopped, raw]";
                   // This text lands on the job's screen, and the row checks at the end need the
                   // repaint to cover it.
                   if (::write(STDOUT_FILENO, report.data(), report.size()) < 0) return 21;
                   ::tcsetpgrp(STDIN_FILENO, job);
                   ::kill(-job, SIGCONT);
                   ::waitpid(job, &status, 0);
                   return WIFEXITED(status) ? WEXITSTATUS(status) : 22;
                 });
  ASSERT_TRUE(shell.readUntil("ready"));
  EXPECT_TRUE(isRaw(shell.mode()));
  shell.type("\x1a");
  const std::string stopped = "[stopped, cooked]";
  ASSERT_TRUE(shell.readUntil(stopped));
  const std::size_t stoppedAt = shell.output.find(stopped) + stopped.size();
  // Nothing printed marks the return to raw mode, so the mode is polled. A key typed while the
  // terminal is still in line mode would be held back until a line end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!isRaw(shell.mode()) && std::chrono::steady_clock::now() < deadline) ::usleep(1000);
  EXPECT_TRUE(isRaw(shell.mode()));
  shell.type("x");
  EXPECT_EQ(shell.exitStatus(), 0);

  Terminal terminal(kRows);
  // Feeding only the output up to the report shows the cursor as it was while the job was stopped.
  terminal.feed(shell.output.substr(0, stoppedAt));
  EXPECT_TRUE(terminal.cursorVisible) << "cursor shown while stopped";
  terminal.feed(shell.output.substr(stoppedAt));
  EXPECT_EQ(terminal.rowText(1), "job ready");
  EXPECT_EQ(terminal.rowText(2), "resumed") << "the shell's text was painted over";
}

TEST(PlatformConsole, RedirectedOutputIsATranscriptAndPipedInputGivesKeys) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(in[1]);
    ::close(out[0]);
    ::setenv("LC_ALL", "C", 1);  // the transcript is UTF-8 in every locale
    auto platform = openPlatformConsole();
    Console& console = *platform->console;
    int status = platform->screenIsTerminal || console.keyboardIsTerminal() ? 10 : 0;
    if (console.screen().rows != 25) status = 11;
    // Held in a variable because operands of + may be evaluated in either order, which could swap
    // the two keys.
    const std::string first = console.waitKey();
    console.writeLine("\xC9 " + first + console.waitKey());
    // The two bytes of input are used up, so this wait meets the end of the pipe, which is
    // expected to read as Enter.
    console.writeLine(console.waitKey() == "\r" ? "enter" : "no");
    closePlatformConsole(*platform);
    ::_exit(status);
  }
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_EQ(::write(in[1], "ok", 2), 2);
  ::close(in[1]);
  std::string transcript;
  char chunk[4096];
  // Ends only when every write end is closed, hence the parent's close of out[1] above. Reading
  // before waitpid keeps the child from blocking on a full pipe.
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) transcript.append(chunk, n);
  ::close(out[0]);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(transcript, "╔ ok\nenter\n");
}

}  // namespace
}  // namespace tavrin
