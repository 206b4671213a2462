#include "textio/error_report.h"

namespace tavrin {
namespace {

constexpr const char* kHitAnyKey = "Hit any key to return to system";

}  // namespace

void showErrorReport(Console& console, const TavrinError& error, bool screenIsTerminal) {
  // The line break starts the report on a fresh line; at column 1 it has nothing to do.
  if (console.cursorColumn() != 1) console.writeLine();
  console.writeLine(error.reportLine());
  if (console.keyboardIsTerminal() && screenIsTerminal) {
    console.writeLine();
    console.write(kHitAnyKey);
    console.discardKeys();
    console.waitKey();
    console.writeLine();
  }
  console.flush();
}

}  // namespace tavrin
