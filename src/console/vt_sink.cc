#include "console/vt_sink.h"

#include <time.h>

#include <algorithm>
#include <cstring>

#include "console/cp437.h"

namespace tavrin {

namespace {

constexpr int64_t kDrawIntervalMs = 33;
constexpr Cell kUnknownCell{0, 0xFF, 0xFF};

// PC palette index to ANSI colour index: PC counts blue, green, red as bits 0, 1, 2; ANSI
// counts red, green, blue.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int64_t nowMs() {
  timespec t{};
#ifdef CLOCK_MONOTONIC_COARSE
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
#else
  clock_gettime(CLOCK_MONOTONIC, &t);
#endif
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A blank looks the same in every foreground colour.
bool looksAlike(const Cell& a, const Cell& b) {
  return a.ch == b.ch && a.bg == b.bg && (a.fg == b.fg || a.ch == ' ');
}

char* putNumber(char* p, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 11);
  while (count > 0) *p++ = digits[--count];
  return p;
}

char* putText(char* p, const char* text) {
  while (*text) *p++ = *text++;
  return p;
}

int rowBelow(const ScreenModel& model) {
  int last = model.rows;
  while (last > 0 && model.rowIsBlank(last)) --last;
  const int belowCursor = model.cursorColumn == 1 ? model.cursorRow : model.cursorRow + 1;
  return std::max(last + 1, belowCursor);
}

}  // namespace

std::size_t formatRestoreSequence(char* out, int rowBelowDrawing, int rows) {
  char* p = putText(out, "\x1b[0m\x1b[?25h\x1b[0 q\x1b[");
  p = putNumber(p, std::clamp(rowBelowDrawing, 1, rows));
  p = putText(p, ";1H");
  if (rowBelowDrawing > rows) *p++ = '\n';
  return static_cast<std::size_t>(p - out);
}

VtSink::VtSink(int fd, int rows, bool utf8)
    : out_(fd),
      rows_(rows),
      modelRows_(rows),
      utf8_(utf8),
      shown_(static_cast<std::size_t>(rows) * kScreenColumns) {
  forgetTerminal();
}

void VtSink::forgetTerminal() {
  std::fill(shown_.begin(), shown_.end(), kUnknownCell);
  termRow_ = termColumn_ = 0;
  penFg_ = penBg_ = -1;
  cursorShown_ = -1;
  dirty_ = true;
}

void VtSink::moveTo(int row, int column) {
  if (row == termRow_ && column == termColumn_) return;
  char buffer[16];
  char* p = putText(buffer, "\x1b[");
  p = putNumber(p, row + offset_);
  *p++ = ';';
  p = putNumber(p, column);
  *p++ = 'H';
  out_.pending().append(buffer, p);
  termRow_ = row;
  termColumn_ = column;
}

void VtSink::setPen(uint8_t fg, uint8_t bg) {
  if (fg == penFg_ && bg == penBg_) return;
  char buffer[16];
  char* p = putText(buffer, "\x1b[");
  p = putNumber(p, (fg & 8 ? 90 : 30) + kAnsiOf[fg & 7]);
  *p++ = ';';
  p = putNumber(p, 40 + kAnsiOf[bg & 7]);
  *p++ = 'm';
  out_.pending().append(buffer, p);
  penFg_ = fg;
  penBg_ = bg;
}

void VtSink::putGlyphs(const Cell* cells, int count) {
  char glyphs[kScreenColumns * kMaxUtf8Glyph];
  char* p = glyphs;
  for (int i = 0; i < count; ++i) {
    p += putTerminalGlyph(p, cells[i].ch, utf8_);
  }
  out_.pending().append(glyphs, p);
  // After column 80 the terminal holds a pending wrap; the next glyph is placed explicitly.
  const int last = termColumn_ + count - 1;
  termColumn_ = last >= kScreenColumns ? 0 : last + 1;
}

// A short run of unchanged cells just before the next change is written again when that is
// shorter than moving the cursor over it and keeps the pen.
void VtSink::fillGap(const Cell* rowCells, int row, int column) {
  constexpr int kLongestGap = 4;
  if (termRow_ != row || termColumn_ == 0 || termColumn_ >= column ||
      column - termColumn_ > kLongestGap) {
    return;
  }
  for (int c = termColumn_; c < column; ++c) {
    if (!showsInPen(rowCells[c - 1])) return;
  }
  putGlyphs(rowCells + termColumn_ - 1, column - termColumn_);
}

bool VtSink::showsInPen(const Cell& cell) const {
  return cell.bg == penBg_ && (cell.fg == penFg_ || cell.ch == ' ');
}

void VtSink::setCursorShown(bool on) {
  if (cursorShown_ == static_cast<int>(on)) return;
  // Shown as a blinking block, as on a PC text screen.
  out_.pending() += on ? "\x1b[?25h\x1b[1 q" : "\x1b[?25l";
  cursorShown_ = on;
}

void VtSink::drawRow(const ScreenModel& model, int row) {
  const std::size_t offset = static_cast<std::size_t>(row - 1) * kScreenColumns;
  const Cell* want = &model.cells[offset];
  Cell* have = &shown_[offset];
  if (std::memcmp(want, have, kScreenColumns * sizeof(Cell)) == 0) return;
  int column = 1;
  while (column <= kScreenColumns) {
    const Cell& cell = want[column - 1];
    if (looksAlike(cell, have[column - 1])) {
      ++column;
      continue;
    }
    if (cursorShown_ != 0) setCursorShown(false);  // no cursor flicker while drawing
    fillGap(want, row, column);
    moveTo(row, column);
    setPen(cell.fg, cell.bg);
    // This cell and the changed cells after it that the pen shows as they are go in one run.
    int end = column + 1;
    while (end <= kScreenColumns && !looksAlike(want[end - 1], have[end - 1]) &&
           showsInPen(want[end - 1])) {
      ++end;
    }
    putGlyphs(want + column - 1, end - column);
    std::copy(want + column - 1, want + end - 1, have + column - 1);
    column = end;
  }
}

void VtSink::draw(const ScreenModel& model) {
  if (repaintRequested_) {
    repaintRequested_ = false;
    forgetTerminal();
  }
  if (clearPending_) {
    // Resized: what the terminal made of the old screen is wiped before the repaint.
    clearPending_ = false;
    out_.pending() += "\x1b[0m\x1b[H\x1b[2J";
  }
  if (firstDraw_) {
    // Whatever the terminal showed goes into its scroll-back; the model starts on a clean screen.
    firstDraw_ = false;
    out_.pending() += "\x1b[0m";
    moveTo(rows_ - offset_, 1);
    out_.pending().append(static_cast<std::size_t>(rows_), '\n');
  }
  for (int row = 1; row <= model.rows; ++row) {
    if (onTerminal(row)) drawRow(model, row);
  }
  if (model.cursorVisible && onTerminal(model.cursorRow)) {
    moveTo(model.cursorRow, model.cursorColumn);
    setCursorShown(true);
  } else {
    setCursorShown(false);
  }
  rowBelow_ = rowBelow(model) + offset_;
  dirty_ = false;
}

void VtSink::drawIfDue(const ScreenModel& model) {
  const int64_t now = nowMs();
  if (now - lastDrawMs_ < kDrawIntervalMs) return;
  lastDrawMs_ = now;
  draw(model);
  out_.send();
}

void VtSink::changed(const ScreenModel& model) {
  dirty_ = true;
  drawIfDue(model);
}

void VtSink::cleared(const ScreenModel& model) {
  // Every cell is drawn again; nothing is assumed of how the terminal clears.
  std::fill(shown_.begin(), shown_.end(), kUnknownCell);
  changed(model);
}

void VtSink::beforeScroll(const ScreenModel& model) {
  // Only the row leaving the top must be right on the terminal for its scroll-back; the
  // other rows move up with the terminal's lines, and their copy with them, and are drawn
  // with the next drawing.
  if (firstDraw_ || repaintRequested_) {
    draw(model);
  } else if (onTerminal(1)) {
    drawRow(model, 1);
  }
  moveTo(modelRows_, 1);  // the terminal's bottom row
  out_.pending() += '\n';
  std::copy(shown_.begin() + kScreenColumns, shown_.end(), shown_.begin());
  std::fill(shown_.end() - kScreenColumns, shown_.end(), kUnknownCell);
  dirty_ = true;
  out_.sendIfFull();
}

void VtSink::flush(const ScreenModel& model) {
  if (dirty_ || repaintRequested_) draw(model);
  out_.send();
}

void VtSink::finish(const ScreenModel& model) {
  if (finished_) return;
  finished_ = true;
  draw(model);
  char restore[kRestoreSequenceMax];
  out_.pending().append(restore, formatRestoreSequence(restore, rowBelow_, rows_));
  out_.send();
}

void VtSink::resize(int rows) {
  if (rows < 1) return;
  rows_ = rows;
  offset_ = rows_ - modelRows_;
  clearPending_ = true;
  repaint();
}

void VtSink::suspend(const ScreenModel& model) {
  draw(model);
  char restore[kRestoreSequenceMax];
  out_.pending().append(restore, formatRestoreSequence(restore, rowBelow_, rows_));
  out_.send();
  repaint();
}

}  // namespace tavrin
