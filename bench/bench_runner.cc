// Runs one command for bench/compare.sh and prints its wall time in seconds, its peak
// resident memory in KiB and its user and system processor time in seconds,
// "0.123456 2345 0.100000 0.020000". Only the command's own life is timed, from its start
// to its exit; the runner's start-up is not.
//
//   bench_runner [--in FILE] [--out FILE | --pty] [--dir DIR] -- COMMAND ARG...
//
// Standard input and output default to /dev/null; standard error goes where standard output
// goes. With --pty standard output is an 80 by 25 pseudo-terminal that the runner reads as
// fast as it can, as a terminal emulator would.
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_runner: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

double seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A pseudo-terminal pair; returns the master, sets slave.
int openTerminal(int& slave) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) fail("posix_openpt");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (::ioctl(master, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
  slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) fail("open pts");
  return master;
}

int openOrFail(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) fail(path);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in = "/dev/null", out = "/dev/null", dir;
  bool pty = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--pty") {
      pty = true;
    } else if ((arg == "--in" || arg == "--out" || arg == "--dir") && i + 1 < argc) {
      (arg == "--in" ? in : arg == "--out" ? out : dir) = argv[++i];
    } else {
      std::fprintf(stderr, "bench_runner: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: bench_runner [--in F] [--out F | --pty] [--dir D] -- CMD...\n");
    return 2;
  }
  const int inFd = openOrFail(in, O_RDONLY);
  int master = -1, outFd;
  if (pty) {
    master = openTerminal(outFd);
  } else {
    outFd = openOrFail(out, O_WRONLY | O_CREAT | O_TRUNC);
  }
  // The files above are named from where the runner was started.
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) fail(dir);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inFd, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, outFd, 2);

  std::vector<char*> command(argv + i, argv + argc);
  command.push_back(nullptr);
  const double start = seconds();
  pid_t child;
  const int spawned =
      ::posix_spawnp(&child, command[0], &actions, nullptr, command.data(), environ);
  if (spawned != 0) {
    errno = spawned;
    fail(command[0]);
  }
  ::close(outFd);
  ::close(inFd);

  if (pty) {
    // Drained until the command has exited and its side of the terminal is closed (EIO).
    static char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail("wait4");
  }
  const double elapsed = seconds() - start;
  auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  std::printf("%.6f %ld %.6f %.6f\n", elapsed, usage.ru_maxrss, cpu(usage.ru_utime),
              cpu(usage.ru_stime));
  // A failed run measures nothing: the script stops on it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_runner: %s failed (status %d)\n", command[0], status);
    return 1;
  }
  return 0;
}
