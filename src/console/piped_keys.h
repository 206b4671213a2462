// Keys from standard input that is not a terminal: every byte is a key, and LF, CR and
// CR LF are each one Enter. Once the input has ended every wait answers Enter, so that
// prompts take their defaults and the program always comes to an end. Input that is slow
// to come (a non-blocking pipe included) is waited for, and a recorded signal ends the
// wait at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "console/key_source.h"

namespace tavrin {

class PipedKeys : public KeySource {
 public:
  explicit PipedKeys(int fd) : fd_(fd) {}
  std::string poll() override { return next(false); }
  std::string wait() override { return next(true); }
  // Piped answers are all typed ahead; none is dropped.
  void discard() override {}
  bool isTerminal() const override { return false; }
  // Called when a signal has been recorded, before a wait or during one; it may throw
  // (EndingSignal), otherwise the wait goes on.
  void setOnSignal(std::function<void()> onSignal) { onSignal_ = std::move(onSignal); }
  bool hasEnded() const override { return ended_ && used_ == buffer_.size(); }

 private:
  std::string next(bool block);
  bool fill(bool block);
  // Waits for input; false when a wait without limit is not possible (no signal server).
  bool awaitInput(int timeoutMs);

  int fd_;
  std::string buffer_;
  std::size_t used_ = 0;
  bool afterCr_ = false;
  bool ended_ = false;
  std::function<void()> onSignal_;
};

}  // namespace tavrin
