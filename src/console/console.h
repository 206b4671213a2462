// The console every mode writes to: the screen operations (colours, cursor placement and
// read-back, writing with wrap at column 80 and scrolling, clearing) on the screen model,
// and key polling. What is drawn, and where keys come from, sits behind two seams.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_source.h"
#include "console/screen_model.h"
#include "console/screen_sink.h"

namespace tavrin {

class ResultLines;

class Console {
 public:
  // sink may be null (nothing is shown, as in tests); keys must outlive the console.
  Console(int rows, ScreenSink* sink, KeySource* keys);

  void setColor(int foreground, std::optional<int> background = std::nullopt);
  // An omitted coordinate keeps its current value.
  void locate(std::optional<int> row, std::optional<int> column);
  int cursorRow() const;
  int cursorColumn() const;
  // Writes at the cursor; text that passes column 80 goes on at column 1 of the next row,
  // and a row below the bottom scrolls the screen up.
  void write(std::string_view text);
  // The same as locate(std::nullopt, column) and then write of the one character c, in one
  // step: a spinner turns so once a line.
  void writeCharAt(int column, char c) {
    if (column < 1 || column >= kScreenColumns) {
      writeCharAtEdge(column, c);
      return;
    }
    // Short of the last column no wrap can come of it.
    model_.at(model_.cursorRow, column) =
        Cell{static_cast<uint8_t>(c), static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    model_.cursorColumn = column + 1;
    wrapPending_ = false;
    if (changesWanted_) sink_->changed(model_);
  }
  // write, then column 1 of the next row (scrolling on the bottom row).
  void writeLine(std::string_view text = {});
  // A line that tells the run's result (what was written, what the pages tell, a failure),
  // names in it as they are spelled: writeLine of its shownText, and in a quiet run the
  // one kind of line shown, as it is, through the result lines.
  void writeResult(std::string_view text);
  // A quiet run: results go to lines (null: none), and the screen is kept but not shown.
  void setResultLines(ResultLines* lines) {
    results_ = lines;
    if (lines != nullptr) setSink(nullptr);
  }
  bool quiet() const { return results_ != nullptr; }
  void setCursorVisible(bool on);
  void clearScreen();

  // Names and answers are UTF-8 text (the locale's character set is UTF-8): typed keys
  // arrive as UTF-8, fields count characters, and shownText decodes. Off unless set.
  void setUtf8Text(bool on) { utf8Text_ = on; }
  bool utf8Text() const { return utf8Text_; }
  // The cells that show a text holding names or answers (cellsOfText in console/cp437.h):
  // one cell a character. Texts of the program itself are written as they are.
  std::string shownText(std::string_view text) const;

  // Empty when no key waits; see KeySource for the form of a key.
  std::string pollKey();
  // Shows the screen's exact state, then waits for a key.
  std::string waitKey();
  void discardKeys();
  // Keys come from a terminal (a person could answer "Hit any key").
  bool keyboardIsTerminal() const;
  // The keys have run out for good (see KeySource::hasEnded).
  bool keysEnded() const;

  // Acts on a recorded signal: throws EndingSignal (console/signal_record.h) for an ending
  // one; a stop, a continue or a resize is served and the run goes on. Long loops call it
  // once per line or page. Without a check set it does nothing.
  void throwIfEnding() {
    if (signalCheck_) signalCheck_();
  }
  void setSignalCheck(std::function<void()> check) { signalCheck_ = std::move(check); }
  // Another sink takes over from the next drawing on (null: nothing is shown).
  void setSink(ScreenSink* sink) {
    sink_ = sink;
    changesWanted_ = sink != nullptr && sink->wantsChanges();
  }

  void flush();
  // Final drawing at the end of the program.
  void finish();

  const ScreenModel& screen() const { return model_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

 private:
  void writeCharAtEdge(int column, char c);
  void putText(std::string_view text);
  void putTextAcrossRows(std::string_view text);  // the general case of putText
  void newLine();
  void scrollUp();

  ScreenModel model_;
  ScreenSink* sink_;
  bool changesWanted_;  // sink_ is told of changes
  KeySource* keys_;
  ResultLines* results_ = nullptr;
  std::function<void()> signalCheck_;
  int fg_ = 7;
  int bg_ = 0;
  bool wrapPending_ = false;
  bool utf8Text_ = false;
};

}  // namespace tavrin
