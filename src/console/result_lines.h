// What a quiet run shows: its result line, its report lines and its failures, each a plain
// line on the screen's descriptor, written as it comes.
#pragma once

#include <string_view>

#include "console/output_channel.h"

namespace tavrin {

class ResultLines {
 public:
  explicit ResultLines(int fd) : out_(fd) {}
  // The line without the blanks at its ends, and its LF, sent at once.
  void writeLine(std::string_view text);

 private:
  OutputChannel out_;
};

}  // namespace tavrin
