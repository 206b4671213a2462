/*
 * Runs a child process over three pipes and serves them all from one poll loop, so a child that
 * writes a lot while it is still being fed cannot deadlock with the test. runPiped prepares the
 * argument and environment arrays with pointers and childEnvironment, forks, exchanges the bytes
 * and last collects the exit status. The pseudo-terminal runner uses the same two helpers for its
 * own child. The transcript functions work on captured text afterwards.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace tavrin::testing {

std::string tavrinBinary() {
  const char* bin = std::getenv("TAVRIN_BIN");
  if (bin == nullptr || *bin == '\0') {
    // ADD_FAILURE marks the test as failed but does not leave the function, so a path still has to
    // be returned.
    ADD_FAILURE() << "TAVRIN_BIN is not set (run the tests through ctest)";
    return "/nonexistent/tavrin";
  }
  return bin;
}

std::string sourceDir() {
  const char* dir = std::getenv("TAVRIN_SOURCE_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return TAVRIN_DEFAULT_SOURCE_DIR;  // the tree these tests were built from
}

// A final newline does not add an empty line, but blank lines inside are kept: "a\r\n\r\nb\n"
// gives "a", "" and "b". Only one CR is taken off each line.
std::vector<std::string> transcriptLines(const std::string& transcript) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < transcript.size()) {
    std::size_t end = transcript.find('\n', start);
    if (end == std::string::npos) end = transcript.size();
    std::string line = transcript.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& additions) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  auto set = [&env](const std::string& entry) {
    // The name keeps its "=", so setting "TERM=xterm" compares "TERM=" and leaves a variable such
    // as "TERMINFO=..." alone.
    std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto& e : env) {
      if (e.compare(0, name.size(), name) == 0) {
        e = entry;
        return;
      }
    }
    env.push_back(entry);
  };
  bool localeGiven = false;
  for (const auto& a : additions) localeGiven |= a.rfind("LC_ALL=", 0) == 0;
  if (!localeGiven) set("LC_ALL=C.UTF-8");
  for (const auto& a : additions) set(a);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  // The pointers lead into the strings' own buffers, so the vector must not grow, nor its strings
  // change, until execve has used them.
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

namespace {

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int statusOf(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  // A child killed by SIGKILL (9) gives 137, the way a shell reports it.
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

}  // namespace

RunResult runPiped(const std::string& program, const RunOptions& options) {
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envStrings = childEnvironment(options.env);
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);

  int in[2], out[2], err[2];
  // Close-on-exec drops the original pipe ends in the child at execve, while the dup2 copies stay
  // open. Otherwise the child would hold the write end of its own input and never see it end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Closed before the fork, so that no process holds a read end when the child first writes.
  if (options.outputReaderGone) close(out[0]);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // This has to follow the dup2 calls, which would open these descriptors again.
    for (int fd : options.closed) close(fd);
    // An ignored signal stays ignored across execve, so the default is put back here.
    signal(SIGPIPE, SIG_DFL);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent gives up the child's ends; while it held a write end, reading the output would
  // never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  setNonBlocking(in[1]);
  if (!options.outputReaderGone) setNonBlocking(out[0]);
  setNonBlocking(err[0]);

  // A program that ends without reading its input must not kill the test with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);

  RunResult result;
  std::size_t written = 0;
  int inFd = in[1];
  if (options.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  int outFd = options.outputReaderGone ? -1 : out[0], errFd = err[0];
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (outFd >= 0 || errFd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    int n = poll(fds, 3, static_cast<int>(left.count()));
    // After EINTR the revents fields are still 0 from their initialisation, so the rest of the
    // round does nothing and the loop polls again.
    if (n < 0 && errno != EINTR) break;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd : errFd;
      // A closed stream has fd -1, which poll skips. Any event leads to a read, as a hang-up may
      // come with bytes still in the pipe.
      if (fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fd);
        fd = -1;
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      ssize_t put = write(inFd, options.input.data() + written, options.input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // Input ends when all of it is written or when the child no longer reads (EPIPE). Closing
      // the pipe is what gives the child its end of file.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  for (int fd : {inFd, outFd, errFd}) {
    if (fd >= 0) close(fd);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGPIPE, &previous, nullptr);
  result.exitStatus = statusOf(wstatus);
  return result;
}

bool transcriptHoldsLine(const std::string& transcript, std::string_view line) {
  for (const std::string& l : transcriptLines(transcript)) {
    if (l == line) return true;
  }
  return false;
}

RunOptions runInDir(const std::string& dir, std::vector<std::string> args, std::string input) {
  RunOptions options;
  options.args = std::move(args);
  options.dir = dir;
  options.input = std::move(input);
  return options;
}

}  // namespace tavrin::testing
