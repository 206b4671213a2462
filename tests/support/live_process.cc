/*
 * Starts a program on two pipes and watches it from outside. The constructor forks and keeps one
 * end of each pipe; send() feeds the input, and drain() collects output for waitSleeping() and
 * finish(). Whether the program waits or has ended is read from /proc, which leaves it unreaped
 * until finish() or the destructor collects it; reaped_ records that this was done.
 */
#include "support/live_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/process_runner.h"

namespace tavrin::testing {
namespace {

// The state letter of /proc/PID/stat ("S" while sleeping), or 0.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or ")", so the last ")" is
  // the safe mark: in "42 (a) b) S 1" the state is two characters after it.
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

}  // namespace

LiveProcess::LiveProcess(const std::string& program, const LiveOptions& options) {
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envStrings = childEnvironment(options.env);
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);
  int in[2], out[2];
  // Without close-on-exec the program would inherit the write end of its own input and never see
  // that input end. The copies dup2 makes on 0 and 1 lack the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.nonBlockingInput) fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    ::signal(SIGPIPE, SIG_DFL);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and stream buffers copied
    // from the test process.
    _exit(127);
  }
  close(in[0]);
  // While this copy of the write end stayed open, drain() could never read the end of the output.
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);  // a program that has ended must not end the test
}

LiveProcess::~LiveProcess() {
  // Once reaped, the pid may belong to another process, so it must not be killed.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void LiveProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(in_, bytes.data(), bytes.size());
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      // The rest is dropped without a report, as when the program has closed its input.
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void LiveProcess::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void LiveProcess::signal(int number) { kill(pid_, number); }

void LiveProcess::drain(int timeoutMs) {
  if (out_ < 0) return;
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char chunk[65536];
  const ssize_t n = read(out_, chunk, sizeof chunk);
  if (n > 0) {
    output_.append(chunk, static_cast<std::size_t>(n));
  } else if (n == 0) {
    close(out_);
    // Tells the loop in finish() that the output is complete.
    out_ = -1;
  }
}

bool LiveProcess::waitEnded(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const char state = processState(pid_);
    if (state == 'Z' || state == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool LiveProcess::waitSleeping(std::chrono::milliseconds timeout, bool readOutput) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Seen sleeping twice in a row, 20 ms apart: a moment's sleep on the way is not a wait.
  int seen = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // Emptying the pipe keeps a program blocked on its output from passing for one that waits for
    // input.
    if (readOutput) drain(10);
    const char state = processState(pid_);
    if (state == 'Z' || state == 0) return false;  // it has ended instead
    // Asleep with everything sent taken: it waits for more.
    int unread = 0;
    if (in_ >= 0 && ioctl(in_, FIONREAD, &unread) != 0) unread = 0;
    seen = state == 'S' && unread == 0 ? seen + 1 : 0;
    if (seen >= 2) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int LiveProcess::finish(std::chrono::milliseconds timeout) {
  // Input is closed first so that a program reading to its end can finish, and output is read
  // before waiting because a full pipe would block the program. Both loops share one deadline.
  closeInput();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) drain(50);
  int wstatus = 0;
  for (;;) {
    const pid_t r = waitpid(pid_, &wstatus, WNOHANG);
    if (r == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reaped_ = true;
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  // A program ended by SIGTERM (15) gives 143.
  return WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : -1;
}

}  // namespace tavrin::testing
