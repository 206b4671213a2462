// The screen drawn on a terminal with ECMA-48 / VT sequences: the model occupies the
// terminal's rows 1 to R, changed cells are sent as a difference against a copy of what the
// terminal shows (at most about 30 times a second while the program works, and always before
// a key wait, a scroll and the end), and a scroll is a line feed on the bottom row so that
// lines leaving the top go into the terminal's own scroll-back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/output_channel.h"
#include "console/screen_sink.h"

namespace tavrin {

inline constexpr std::size_t kRestoreSequenceMax = 48;
// Writes to out the sequences that leave the terminal as a shell expects it (colours reset,
// cursor shown in its usual shape, at column 1 of rowBelow, scrolling one line when that
// row is past the bottom) and returns their length.
std::size_t formatRestoreSequence(char* out, int rowBelow, int rows);

class VtSink : public ScreenSink {
 public:
  // utf8: code-page-437 bytes go out as their Unicode glyphs; otherwise as raw bytes, with
  // control bytes (C0, 127 and C1) replaced.
  VtSink(int fd, int rows, bool utf8);
  void changed(const ScreenModel& model) override;
  void cleared(const ScreenModel& model) override;
  void beforeScroll(const ScreenModel& model) override;
  void flush(const ScreenModel& model) override;
  void finish(const ScreenModel& model) override;

  // The terminal no longer shows the model (continued after a stop, resized): the next
  // drawing repaints all of it.
  void repaint() { repaintRequested_ = true; }
  // The terminal has rows rows now: the model is repainted with its bottom row on the
  // terminal's bottom row (its top rows left out on a shorter terminal).
  void resize(int rows);
  // The program stops for a while: the model is drawn and the terminal left tidy below it,
  // as at the end; the next drawing repaints all of it.
  void suspend(const ScreenModel& model);

 private:
  void draw(const ScreenModel& model);
  void drawRow(const ScreenModel& model, int row);
  void drawIfDue(const ScreenModel& model);
  void forgetTerminal();
  void fillGap(const Cell* rowCells, int row, int column);
  void moveTo(int row, int column);
  void setPen(uint8_t fg, uint8_t bg);
  // Writes the glyphs of count cells from the terminal's cursor on, all in the pen.
  void putGlyphs(const Cell* cells, int count);
  bool showsInPen(const Cell& cell) const;
  void setCursorShown(bool on);
  bool onTerminal(int row) const { return row + offset_ >= 1 && row + offset_ <= rows_; }

  OutputChannel out_;
  int rows_;        // the terminal's rows
  int modelRows_;   // the model's rows, from the terminal's bottom row up
  int offset_ = 0;  // terminal row minus model row
  bool clearPending_ = false;
  bool utf8_;
  std::vector<Cell> shown_;  // what the terminal shows; unknown cells never equal a model cell
  bool firstDraw_ = true;
  bool dirty_ = true;
  bool finished_ = false;
  bool repaintRequested_ = false;
  int rowBelow_ = 1;  // the terminal row just below what has been drawn (R + 1 past the bottom)
  int64_t lastDrawMs_ = -1000;
  int termRow_ = 0, termColumn_ = 0;  // the terminal's cursor, 0 when unknown
  int penFg_ = -1, penBg_ = -1;
  int cursorShown_ = -1;  // -1 unknown
};

}  // namespace tavrin
