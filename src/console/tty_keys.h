// Keys from a terminal in raw mode: bytes are read as they come and decoded into keys; an
// Esc with nothing after it within a few tens of milliseconds is the Esc key. Waiting blocks
// in ppoll() without using the processor, and a recorded signal ends the wait at once.
#pragma once

#include <cstdint>
#include <functional>

#include "console/key_decoder.h"
#include "console/key_source.h"

namespace tavrin {

class TtyKeys : public KeySource {
 public:
  TtyKeys(int fd, bool utf8, unsigned char erase) : fd_(fd), decoder_(utf8, erase) {}
  std::string poll() override;
  std::string wait() override;
  void discard() override;
  bool isTerminal() const override { return true; }
  // Called when a signal has been recorded, before a wait or during one; it may throw
  // (EndingSignal), otherwise the wait goes on.
  void setOnSignal(std::function<void()> onSignal) { onSignal_ = std::move(onSignal); }
  // The terminal is left in its own line mode (echo and erase are its own): a line end is
  // Enter, and onEcho (when set) hears what was read, which the terminal has echoed.
  void setLineMode(std::function<void(std::string_view)> onEcho) {
    lineMode_ = true;
    onEcho_ = std::move(onEcho);
  }

  static constexpr int kLoneEscMs = 30;

 private:
  // Reads what the terminal has, waiting at most timeoutMs (-1: until something comes).
  // Returns false when the wait ran out.
  bool readInput(int timeoutMs);

  int fd_;
  KeyDecoder decoder_;
  int64_t pendingSinceMs_ = 0;
  bool ended_ = false;
  std::function<void()> onSignal_;
  bool lineMode_ = false;
  std::function<void(std::string_view)> onEcho_;
};

}  // namespace tavrin
