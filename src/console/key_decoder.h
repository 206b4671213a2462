// Turns the bytes that a terminal sends for keys into the program's keys: one character for
// a key with a character code, character 0 and the PC scan code for cursor, editing and
// function keys (their CSI and SS3 escape sequences), and the erase key as backspace (8).
// On a UTF-8 terminal a typed character is one key of its UTF-8 bytes, the bytes that
// piping the same text would give; elsewhere every byte is a key.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace tavrin {

class KeyDecoder {
 public:
  // erase: the terminal's erase character, taken as backspace besides 127 and 8.
  explicit KeyDecoder(bool utf8, unsigned char erase = 127) : utf8_(utf8), erase_(erase) {}

  void feed(std::string_view bytes);
  bool hasKey() const { return !keys_.empty(); }
  std::string takeKey();
  // True while the bytes so far may be the start of a longer sequence.
  bool incomplete() const { return !pending_.empty(); }
  // Nothing more came in time: a pending Esc is the Esc key itself, and what followed it
  // (if anything) ordinary keys.
  void timeOut();
  void clear();

 private:
  void feedByte(unsigned char b);
  void emitChar(unsigned char b);
  void emitScan(char scan) { keys_.push_back(std::string{'\0', scan}); }
  void finishCsi(unsigned char final);
  void finishSs3(unsigned char final);
  void finishUtf8();

  bool utf8_;
  unsigned char erase_;
  std::string pending_;  // an escape sequence or a UTF-8 character in progress
  std::size_t utf8Length_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace tavrin
