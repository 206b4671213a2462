// Starts a program (normally the built tavrin, $TAVRIN_BIN) with its standard input and
// output on pipes: feeds it the given bytes, captures what it writes and its exit status,
// and kills it when it runs past a timeout, so a hang fails a test instead of blocking it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testing {

struct RunOptions {
  std::vector<std::string> args;  // the arguments after the program name
  std::string dir;                // working directory; empty keeps the current one
  std::string input;              // bytes fed on standard input, then the pipe is closed
  // Added to (or replacing in) the environment, each "NAME=value". The runner itself sets
  // LC_ALL=C.UTF-8 unless this list sets LC_ALL.
  std::vector<std::string> env;
  std::chrono::milliseconds timeout{20000};
  // Standard descriptors (0, 1, 2) that are closed when the program starts.
  std::vector<int> closed;
  // Standard output is a pipe whose reader has gone before the program starts.
  bool outputReaderGone = false;
};

struct RunResult {
  std::string output;     // everything written to standard output
  std::string errors;     // everything written to standard error
  int exitStatus = -1;    // the exit status, or 128 + signal when killed by a signal
  bool timedOut = false;  // killed because it ran past the timeout
};

// The path of the built program under test, from $TAVRIN_BIN (fails the test when unset).
std::string tavrinBinary();

// The source tree, from $TAVRIN_SOURCE_DIR (empty when unset).
std::string sourceDir();

RunResult runPiped(const std::string& program, const RunOptions& options);

// runPiped on the built tavrin.
inline RunResult runTavrin(const RunOptions& options) { return runPiped(tavrinBinary(), options); }

// The transcript cut into its lines, each without its LF or CR LF.
std::vector<std::string> transcriptLines(const std::string& transcript);

// Some line of the transcript is exactly line.
bool transcriptHoldsLine(const std::string& transcript, std::string_view line);

// Options for a run in dir with these arguments and these bytes piped in.
RunOptions runInDir(const std::string& dir, std::vector<std::string> args, std::string input = {});

// The environment a child gets: ours with the options' additions applied.
std::vector<std::string> childEnvironment(const std::vector<std::string>& additions);

// The strings as the null-ended pointer array that execve takes (valid while they live).
std::vector<char*> pointers(std::vector<std::string>& strings);

}  // namespace tavrin::testing
