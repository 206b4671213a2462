/*
 * Forks a child that gives up root rights if it has them, runs the body there, and passes the
 * result back as the exit status.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin::testing {

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCannotDrop = 126;

}  // namespace

int runUnprivileged(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Groups go before the uid: after setuid the process may no longer change them.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(kCannotDrop);
    }
    _exit(body());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kCannotDrop) return -1;
  return WEXITSTATUS(status);
}

}  // namespace tavrin::testing
