#include "console/console.h"

#include "console/result_lines.h"

#include <algorithm>

#include "console/cp437.h"

namespace tavrin {

Console::Console(int rows, ScreenSink* sink, KeySource* keys)
    : model_(rows),
      sink_(sink),
      changesWanted_(sink != nullptr && sink->wantsChanges()),
      keys_(keys) {}

void Console::setColor(int foreground, std::optional<int> background) {
  fg_ = foreground & 15;
  if (background) bg_ = *background & 7;
}

void Console::locate(std::optional<int> row, std::optional<int> column) {
  if (row) model_.cursorRow = std::clamp(*row, 1, model_.rows);
  if (column) model_.cursorColumn = std::clamp(*column, 1, kScreenColumns);
  wrapPending_ = false;
  if (changesWanted_) sink_->changed(model_);
}

int Console::cursorRow() const { return model_.cursorRow; }
int Console::cursorColumn() const { return model_.cursorColumn; }

void Console::newLine() {
  model_.cursorColumn = 1;
  if (model_.cursorRow == model_.rows) {
    scrollUp();
  } else {
    ++model_.cursorRow;
  }
}

void Console::scrollUp() {
  if (sink_) sink_->beforeScroll(model_);
  std::copy(model_.cells.begin() + kScreenColumns, model_.cells.end(), model_.cells.begin());
  std::fill(model_.cells.end() - kScreenColumns, model_.cells.end(),
            Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
}

// A character written in column 80 leaves the cursor there with a wrap pending: the next
// character, or the line end of writeLine, moves to the next row. So a text of exactly 80
// characters fills one row, and writeLine of it takes that one row only. The part of the
// text that fits on the cursor's row goes into its cells in one loop.
void Console::putText(std::string_view text) {
  if (text.size() == 1 && !wrapPending_ && model_.cursorColumn < kScreenColumns) {
    // One character short of the last column, as a spinner turns: no wrap can come of it.
    model_.at(model_.cursorRow, model_.cursorColumn) =
        Cell{static_cast<uint8_t>(text[0]), static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    ++model_.cursorColumn;
    return;
  }
  putTextAcrossRows(text);
}

[[gnu::noinline]] void Console::putTextAcrossRows(std::string_view text) {
  const auto fg = static_cast<uint8_t>(fg_);
  const auto bg = static_cast<uint8_t>(bg_);
  while (!text.empty()) {
    if (wrapPending_) {
      wrapPending_ = false;
      newLine();
    }
    const int column = model_.cursorColumn;
    const std::size_t count =
        std::min(text.size(), static_cast<std::size_t>(kScreenColumns - column + 1));
    Cell* cell = &model_.at(model_.cursorRow, column);
    for (std::size_t i = 0; i < count; ++i) {
      cell[i] = Cell{static_cast<uint8_t>(text[i]), fg, bg};
    }
    text.remove_prefix(count);
    const int last = column + static_cast<int>(count) - 1;
    if (last == kScreenColumns) {
      model_.cursorColumn = kScreenColumns;
      wrapPending_ = true;
    } else {
      model_.cursorColumn = last + 1;
    }
  }
}

void Console::write(std::string_view text) {
  putText(text);
  if (changesWanted_) sink_->changed(model_);
}

void Console::writeCharAtEdge(int column, char c) {
  locate(std::nullopt, column);
  write(std::string_view(&c, 1));
}

void Console::writeLine(std::string_view text) {
  putText(text);
  // The line end takes the place of a pending wrap.
  wrapPending_ = false;
  newLine();
  if (changesWanted_) sink_->changed(model_);
}

void Console::writeResult(std::string_view text) {
  writeLine(shownText(text));
  if (results_) results_->writeLine(text);
}

void Console::setCursorVisible(bool on) {
  model_.cursorVisible = on;
  if (changesWanted_) sink_->changed(model_);
}

void Console::clearScreen() {
  std::fill(model_.cells.begin(), model_.cells.end(),
            Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  model_.cursorRow = 1;
  model_.cursorColumn = 1;
  wrapPending_ = false;
  if (sink_) sink_->cleared(model_);
}

std::string Console::shownText(std::string_view text) const { return cellsOfText(text, utf8Text_); }

std::string Console::pollKey() {
  std::string key = keys_ ? keys_->poll() : std::string();
  // A caller that polls until a key comes sees the exact screen meanwhile.
  if (key.empty()) flush();
  return key;
}

std::string Console::waitKey() {
  flush();
  return keys_ ? keys_->wait() : std::string("\r");
}

void Console::discardKeys() {
  if (keys_) keys_->discard();
}

bool Console::keyboardIsTerminal() const { return keys_ && keys_->isTerminal(); }

bool Console::keysEnded() const { return keys_ && keys_->hasEnded(); }

void Console::flush() {
  if (sink_) sink_->flush(model_);
}

void Console::finish() {
  if (sink_) sink_->finish(model_);
}

}  // namespace tavrin
