#include "console/line_sink.h"

#include "console/cp437.h"

namespace tavrin {
namespace {

bool startsWith(std::string_view text, std::string_view part) {
  return text.substr(0, part.size()) == part;
}

}  // namespace

LineSink::LineSink(int fd, int rows, bool utf8)
    : out_(fd),
      utf8_(utf8),
      shown_(static_cast<std::size_t>(rows) + 1),
      revisited_(static_cast<std::size_t>(rows) + 1) {}

LineSink::LineSink(int fd, const ScreenModel& model, bool utf8) : LineSink(fd, model.rows, utf8) {
  for (int row = 1; row <= model.cursorRow; ++row) shown_[row] = rowOutput(model, row);
  lastRow_ = model.cursorRow;
}

std::string LineSink::rowOutput(const ScreenModel& model, int row, int end) const {
  std::string text;
  char glyph[kMaxUtf8Glyph];
  for (int column = 1; column < end; ++column) {
    text.append(glyph, putTerminalGlyph(glyph, model.at(row, column).ch, utf8_));
  }
  return text;
}

std::string LineSink::rowOutput(const ScreenModel& model, int row) const {
  int length = kScreenColumns;
  while (length > 0 && (model.at(row, length).ch == ' ' || model.at(row, length).ch == 0)) {
    --length;
  }
  return rowOutput(model, row, length + 1);
}

void LineSink::closeOpenLine() {
  if (openRow_ == 0) return;
  out_.pending() += '\n';
  openRow_ = 0;
  openText_.clear();
}

void LineSink::finishRow(const ScreenModel& model, int row) {
  const std::string text = rowOutput(model, row);
  if (openRow_ == row) {
    if (startsWith(text, openText_)) {
      out_.pending().append(text, openText_.size());
    } else if (!startsWith(openText_, text)) {
      out_.pending() += '\n';
      out_.pending() += text;
    }
    out_.pending() += '\n';
    openRow_ = 0;
    openText_.clear();
  } else if (!shown_[row] || *shown_[row] != text || revisited_[row]) {
    closeOpenLine();
    out_.pending() += text;
    out_.pending() += '\n';
  }
  shown_[row] = text;
  revisited_[row] = false;
}

void LineSink::catchUp(const ScreenModel& model) {
  if (model.cursorRow > lastRow_) {
    for (int row = lastRow_; row < model.cursorRow; ++row) finishRow(model, row);
  } else if (model.cursorRow < lastRow_ && shown_[model.cursorRow]) {
    // Back on a row that went out: what is written there now goes out again.
    revisited_[model.cursorRow] = true;
  }
  lastRow_ = model.cursorRow;
}

void LineSink::changed(const ScreenModel& model) {
  catchUp(model);
  out_.sendIfFull();
}

void LineSink::cleared(const ScreenModel& model) {
  catchUp(model);
  closeOpenLine();
  // Nothing of a cleared screen is on the terminal's lines to be kept in step with.
  for (auto& row : shown_) row.reset();
  for (std::size_t i = 0; i < revisited_.size(); ++i) revisited_[i] = false;
  lastRow_ = model.cursorRow;
}

void LineSink::beforeScroll(const ScreenModel& model) {
  catchUp(model);
  // Every row moves up by one with the model.
  shown_.erase(shown_.begin() + 1);
  shown_.emplace_back();
  revisited_.erase(revisited_.begin() + 1);
  revisited_.push_back(false);
  if (lastRow_ > 1) --lastRow_;
  if (openRow_ > 0) --openRow_;
  out_.sendIfFull();
}

void LineSink::flush(const ScreenModel& model) {
  catchUp(model);
  const int row = model.cursorRow;
  // The row being answered is shown up to the cursor, unless it is on the terminal already.
  if (!shown_[row] || openRow_ == row) {
    const std::string text = rowOutput(model, row, model.cursorColumn);
    if (openRow_ == row && startsWith(text, openText_)) {
      out_.pending().append(text, openText_.size());
    } else {
      closeOpenLine();
      out_.pending() += text;
    }
    openRow_ = row;
    openText_ = text;
  }
  out_.send();
}

void LineSink::echoed(std::string_view typed) {
  if (openRow_ == 0) return;
  typed = typed.substr(0, typed.find('\n'));
  std::string shownText = openText_;
  char glyph[kMaxUtf8Glyph];
  for (char c : cellsOfText(typed, utf8_)) {
    shownText.append(glyph, putTerminalGlyph(glyph, static_cast<unsigned char>(c), utf8_));
  }
  shown_[openRow_] = shownText.substr(0, shownText.find_last_not_of(' ') + 1);
  openRow_ = 0;
  openText_.clear();
}

void LineSink::finish(const ScreenModel& model) {
  if (finished_) return;
  finished_ = true;
  catchUp(model);
  // The rows from the cursor's down to the last that holds anything; an empty row under
  // the cursor at the end is no line.
  int last = model.rows;
  while (last >= lastRow_ && rowOutput(model, last).empty()) --last;
  for (int row = lastRow_; row <= last; ++row) finishRow(model, row);
  if (openText_.empty()) openRow_ = 0;
  closeOpenLine();
  out_.send();
}

}  // namespace tavrin
