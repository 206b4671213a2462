// Runs a piece of a test as a user whom file permissions bind: the superuser, who reads and
// writes any file, first becomes "nobody" in a child process. For tests of read-only and
// unreadable files that must mean the same whoever runs the suite.
#pragma once

#include <functional>

namespace tavrin::testing {

// body's return value (0 to 125) as it ended in the child, or -1 when the child could
// not give up its rights or died. The child runs in the current directory, so that
// directory must be open to others (TempDir's is not until it is chmod'ed).
int runUnprivileged(const std::function<int()>& body);

}  // namespace tavrin::testing
