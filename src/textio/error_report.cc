#include "textio/error_report.h"

namespace tavrin {
namespace {

constexpr const char* kHitAnyKey = "Hit any key to return to system";

}  // namespace

void showErrorReport(Console& console, const TavrinError& error, bool screenIsTerminal) {
  // The report always opens with a line break, so after a finished line it leaves an
  // empty row above the message.
  console.writeLine();
  console.writeResult(error.reportLine());
  if (console.keyboardIsTerminal() && screenIsTerminal && !console.quiet()) {
    console.writeLine();
    console.write(kHitAnyKey);
    console.discardKeys();
    console.waitKey();
    console.writeLine();
  }
  console.flush();
}

}  // namespace tavrin
