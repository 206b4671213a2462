// The screen shown as lines on a terminal that cannot show the 80-column screen (TERM unset
// or "dumb", fewer than 80 columns): no escape sequence is ever written. A row goes out as
// a line once the cursor has left it, as the transcript writes it; before a wait for a key
// the row being answered is shown up to the cursor, so the prompt stands before the answer
// is read in the terminal's own line mode. A row that changes after it went out (a default
// shown over an empty answer) goes out once more, whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/output_channel.h"
#include "console/screen_sink.h"

namespace tavrin {

class LineSink : public ScreenSink {
 public:
  // utf8: glyphs go out as UTF-8; otherwise as bytes with the control bytes replaced.
  LineSink(int fd, int rows, bool utf8);
  // Takes over from another sink: the rows above the cursor and the cursor's row as it
  // stands are taken as shown already, and the terminal as being at the start of a line.
  LineSink(int fd, const ScreenModel& model, bool utf8);

  void changed(const ScreenModel& model) override;
  void cleared(const ScreenModel& model) override;
  void beforeScroll(const ScreenModel& model) override;
  void flush(const ScreenModel& model) override;
  void finish(const ScreenModel& model) override;

  // The terminal echoed what was typed (bytes up to and including a line end): the row
  // being answered shows it after its prompt, and the terminal is at the start of a line.
  void echoed(std::string_view typed);

 private:
  // The row's cells from column 1 up to (not including) column end, as sent to the terminal.
  std::string rowOutput(const ScreenModel& model, int row, int end) const;
  std::string rowOutput(const ScreenModel& model, int row) const;
  // Rows the cursor has moved below go out.
  void catchUp(const ScreenModel& model);
  void finishRow(const ScreenModel& model, int row);
  void closeOpenLine();

  OutputChannel out_;
  bool utf8_;
  std::vector<std::optional<std::string>> shown_;  // per row: what its last line showed
  std::vector<bool> revisited_;  // the cursor came back to the row after it went out
  int lastRow_ = 1;              // the cursor's row at the last look
  int openRow_ = 0;              // the row the terminal's current line shows part of, 0: none
  std::string openText_;         // what that line shows so far
  bool finished_ = false;
};

}  // namespace tavrin
