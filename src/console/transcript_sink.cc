/*
 * Turns model rows into text in the output channel's pending buffer, using only the characters and
 * not the colours. beforeScroll writes row 1 while the model still holds it; finish writes what
 * remains.
 */
#include "console/transcript_sink.h"

#include "console/cp437.h"

namespace tavrin {
namespace {

bool showsBlank(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0; }

// Columns up to the last cell that shows something, 0 for a blank row.
int shownLength(const ScreenModel& model, int row) {
  int length = kScreenColumns;
  while (length > 0 && showsBlank(model.at(row, length))) --length;
  return length;
}

}  // namespace

void TranscriptSink::putRow(const ScreenModel& model, int row) {
  std::string& text = out_.pending();
  const int length = shownLength(model, row);
  for (int column = 1; column <= length; ++column) appendUtf8Glyph(text, model.at(row, column).ch);
  text += '\n';
}

void TranscriptSink::beforeScroll(const ScreenModel& model) {
  putRow(model, 1);
  out_.sendIfFull();
}

void TranscriptSink::finish(const ScreenModel& model) {
  // A second call would write the remaining rows again.
  if (finished_) return;
  finished_ = true;
  // Ends at 0 on a blank screen, and no row is written.
  int last = model.rows;
  while (last > 0 && shownLength(model, last) == 0) --last;
  for (int row = 1; row <= last; ++row) putRow(model, row);
  out_.send();
}

}  // namespace tavrin
