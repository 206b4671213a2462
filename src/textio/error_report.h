// The error report that ends the program after a failure of a file or number operation:
// a line break, the message with a note of what was being done, and, when a person sits
// at the terminal, "Hit any key to return to system" and the wait for one key.
#pragma once

#include "common/tavrin_error.h"
#include "console/console.h"

namespace tavrin {

inline constexpr int kErrorExitStatus = 1;

// Shows the report; the caller closes the files and ends with kErrorExitStatus.
void showErrorReport(Console& console, const TavrinError& error, bool screenIsTerminal);

}  // namespace tavrin
