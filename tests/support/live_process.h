// The built program started with its standard input on a pipe that stays open until the
// test closes it, and its standard output on a pipe: for runs whose answers come late and
// runs that get a signal while they wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testing {

struct LiveOptions {
  std::vector<std::string> args;  // the arguments after the program name
  std::string dir;                // working directory; empty keeps the current one
  std::vector<std::string> env;   // as for runPiped (LC_ALL=C.UTF-8 unless given)
  bool nonBlockingInput = false;  // the program's standard input has O_NONBLOCK set
};

class LiveProcess {
 public:
  LiveProcess(const std::string& program, const LiveOptions& options);
  ~LiveProcess();  // kills the program if it still runs
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;

  void send(std::string_view bytes);
  void closeInput();
  void signal(int number);
  // Reads output until the program sleeps with all input sent so far taken (it waits for
  // more) or the timeout passes; true when it does.
  bool waitSleeping(std::chrono::milliseconds timeout = std::chrono::seconds(10),
                    bool readOutput = true);
  // Waits, reading nothing, until the program has ended (it is not reaped) or the timeout
  // passes; true when it has ended.
  bool waitEnded(std::chrono::milliseconds timeout);
  // Closes the input, reads the output to its end and returns the exit status (128 + n when
  // a signal ended it), or -1 when the program did not end in time (it is then killed).
  int finish(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  const std::string& output() const { return output_; }

 private:
  void drain(int timeoutMs);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string output_;
};

}  // namespace tavrin::testing
