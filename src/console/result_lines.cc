#include "console/result_lines.h"

#include "common/text.h"

namespace tavrin {

void ResultLines::writeLine(std::string_view text) {
  // The blanks that place a line on the screen are no part of it here.
  out_.pending().append(trimBlanks(text));
  out_.pending() += '\n';
  out_.send();
}

}  // namespace tavrin
