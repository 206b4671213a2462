// The screen shown as a plain transcript when standard output is a pipe or a file: no
// escape sequences, each row of the model written as a line of UTF-8 text (trailing blanks
// removed, LF line ends) when it scrolls off the top, and at the end every row down to the
// last one that holds anything.
#pragma once

#include "console/output_channel.h"
#include "console/screen_sink.h"

namespace tavrin {

class TranscriptSink : public ScreenSink {
 public:
  explicit TranscriptSink(int fd) : out_(fd) {}
  void changed(const ScreenModel&) override {}
  bool wantsChanges() const override { return false; }
  void cleared(const ScreenModel&) override {}
  void beforeScroll(const ScreenModel& model) override;
  void flush(const ScreenModel&) override { out_.send(); }
  void finish(const ScreenModel& model) override;

 private:
  void putRow(const ScreenModel& model, int row);
  OutputChannel out_;
  bool finished_ = false;
};

}  // namespace tavrin
