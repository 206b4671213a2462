// The seam between the screen model and whatever shows it: a terminal drawn with escape
// sequences, a plain transcript when output is redirected, or nothing at all in tests.
#pragma once

#include "console/screen_model.h"

namespace tavrin {

class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // The model changed; the sink may draw now or later.
  virtual void changed(const ScreenModel& model) = 0;
  // False for a sink whose changed() does nothing, which then is not told: a spinner turns
  // once a line.
  virtual bool wantsChanges() const { return true; }
  // The whole screen was cleared.
  virtual void cleared(const ScreenModel& model) = 0;
  // The top row is about to scroll off; the model still holds it.
  virtual void beforeScroll(const ScreenModel& model) = 0;
  // Show the model's exact state now (before a wait for a key).
  virtual void flush(const ScreenModel& model) = 0;
  // The program ends: show the final state and leave the output device tidy.
  virtual void finish(const ScreenModel& model) = 0;
};

}  // namespace tavrin
