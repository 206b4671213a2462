// The seam for the keyboard. A key is one character (codes 1 to 255), one character typed
// on a UTF-8 terminal as its UTF-8 bytes (a first byte from 0xC2 up), or, for keys without a
// character code, a character 0 followed by the PC scan code. ScriptedKeys serves tests.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace tavrin {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key if one is waiting, empty text otherwise; never waits.
  virtual std::string poll() = 0;
  // The next key, waiting for it without using the processor.
  virtual std::string wait() = 0;
  // Drop every key typed so far.
  virtual void discard() = 0;
  // True when the keys come from a person at a terminal.
  virtual bool isTerminal() const = 0;
  // True once the keys have run out for good (piped input that has ended): every wait
  // answers Enter from here on, and that Enter was typed by nobody.
  virtual bool hasEnded() const { return false; }
};

// Scan codes of the two-character keys.
inline constexpr char kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
inline constexpr char kScanHome = 71, kScanEnd = 79, kScanPageUp = 73, kScanPageDown = 81;
inline constexpr char kScanInsert = 82, kScanDelete = 83, kScanF1 = 59;

// Keys given in advance; once they are used up every wait answers Enter, like piped input
// that has ended.
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  // Each byte of text is one key; "\r" is Enter.
  explicit ScriptedKeys(std::string_view text) { type(text); }
  void type(std::string_view text);
  void press(std::string key) { keys_.push_back(std::move(key)); }
  std::string poll() override;
  std::string wait() override;
  void discard() override { keys_.clear(); }
  bool isTerminal() const override { return terminal_; }
  bool hasEnded() const override { return ended_; }
  void setTerminal(bool on) { terminal_ = on; }
  std::size_t pending() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;
  bool terminal_ = false;
  bool ended_ = false;
};

}  // namespace tavrin
