// Test helpers for the screen sinks: a file that collects what a sink writes, read back in
// pieces, and a libvterm terminal that shows those bytes as a real terminal would.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <vterm.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tavrin {

// The file is opened by relative name but read back through dir_.path(), so this relies on TempDir
// making its directory the current one.
class Capture {
 public:
  Capture();
  ~Capture();
  int fd() const { return fd_; }
  // What was written since the last call.
  std::string takeNew();

 private:
  // Declared before fd_ so that the directory exists by the time the constructor opens the file in
  // it.
  testing::TempDir dir_;
  int fd_;
  // Bytes already handed out by takeNew.
  long used_ = 0;
};

// Not copyable: libvterm holds a pointer to this object for its callbacks, and the destructor
// frees vt_.
class Terminal {
 public:
  explicit Terminal(int rows);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void feed(const std::string& bytes);
  // 1-based like the console; colours as libvterm's palette indexes, -1 for the default.
  char32_t glyph(int row, int column) const;
  int fg(int row, int column) const;
  int bg(int row, int column) const;
  std::string rowText(int row) const;  // UTF-8, trailing blanks removed
  int cursorRow() const;
  int cursorColumn() const;

  bool cursorVisible = true;
  int cursorShape = 0;
  std::vector<std::string> scrolledOff;

 private:
  VTermScreenCell cell(int row, int column) const;
  VTerm* vt_;
  // Belongs to vt_ and is freed with it; declared after vt_ because its initializer reads vt_.
  VTermScreen* screen_;
};

// For example U+2554 takes the last branch and becomes the bytes E2 95 94.
inline std::string utf8(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

namespace sink_test_detail {

inline std::string trimmedText(const VTermScreenCell* cells, int count) {
  std::string text;
  // An empty cell holds 0 and counts as a blank, so the text after it keeps its column.
  for (int i = 0; i < count; ++i) text += utf8(cells[i].chars[0] ? cells[i].chars[0] : U' ');
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, which leaves an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline int colorIndex(const VTermColor& color) {
  // The default flag sits beside the colour's own type, so it is tested first; -2 then stands for
  // a direct RGB colour.
  if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&color)) return -2;
  return color.indexed.idx;
}

inline int onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* terminal = static_cast<Terminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible = value->boolean;
  if (prop == VTERM_PROP_CURSORSHAPE) terminal->cursorShape = value->number;
  return 1;
}

// Called for a row pushed off the top of the screen; the oldest row ends up first in scrolledOff.
inline int onPushLine(int cols, const VTermScreenCell* cells, void* user) {
  static_cast<Terminal*>(user)->scrolledOff.push_back(trimmedText(cells, cols));
  return 1;
}

// libvterm keeps the pointer to this table, not a copy, so it needs static lifetime. Callbacks
// left null are skipped.
inline const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = onTermProp;
  callbacks.sb_pushline = onPushLine;
  return callbacks;
}();

}  // namespace sink_test_detail

inline Capture::Capture() : fd_(::open("screen.out", O_RDWR | O_CREAT | O_TRUNC, 0600)) {
  // A throw here skips ~Capture, so close never sees -1, while dir_ is still destroyed.
  if (fd_ < 0) throw std::runtime_error("cannot create the capture file");
}

inline Capture::~Capture() { ::close(fd_); }

inline std::string Capture::takeNew() {
  // Reading by path leaves the offset of fd_ alone, so later writes go on where the last one
  // ended. After 10 bytes and then 4 more, the second call returns just those 4.
  std::string all = testing::readFile(dir_.path() + "/screen.out");
  std::string fresh = all.substr(static_cast<std::size_t>(used_));
  used_ = static_cast<long>(all.size());
  return fresh;
}

inline Terminal::Terminal(int rows) : vt_(vterm_new(rows, 80)), screen_(vterm_obtain_screen(vt_)) {
  vterm_set_utf8(vt_, 1);
  vterm_screen_set_callbacks(screen_, &sink_test_detail::kCallbacks, this);
  // Comes after the callbacks are set, so the cursor properties that the reset establishes reach
  // this object too.
  vterm_screen_reset(screen_, 1);
}

inline Terminal::~Terminal() { vterm_free(vt_); }

inline void Terminal::feed(const std::string& bytes) {
  // The callbacks run inside this call, so the public fields are current when it returns.
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

inline VTermScreenCell Terminal::cell(int row, int column) const {
  VTermScreenCell c{};
  // libvterm counts from 0. A position off the screen leaves c zeroed, which glyph shows as a
  // blank.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  return c;
}

inline char32_t Terminal::glyph(int row, int column) const {
  const uint32_t ch = cell(row, column).chars[0];
  return ch ? ch : U' ';
}
inline int Terminal::fg(int row, int column) const {
  return sink_test_detail::colorIndex(cell(row, column).fg);
}
inline int Terminal::bg(int row, int column) const {
  return sink_test_detail::colorIndex(cell(row, column).bg);
}

inline std::string Terminal::rowText(int row) const {
  std::vector<VTermScreenCell> cells;
  // 80 is the width given to vterm_new in the constructor; the two must agree.
  for (int column = 1; column <= 80; ++column) cells.push_back(cell(row, column));
  return sink_test_detail::trimmedText(cells.data(), 80);
}

inline int Terminal::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

inline int Terminal::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace tavrin
