// Keys from standard input that is not a terminal: every byte is a key, and LF, CR and
// CR LF are each one Enter. Once the input has ended every wait answers Enter, so that
// prompts take their defaults and the program always comes to an end.
#pragma once

#include <cstddef>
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

 private:
  std::string next(bool block);
  bool fill(bool block);

  int fd_;
  std::string buffer_;
  std::size_t used_ = 0;
  bool afterCr_ = false;
  bool ended_ = false;
};

}  // namespace tavrin
