// The spine of a run: start-up, the banner and the choice of input file and mode, the one
// mode that runs, and the end step that closes every file. A failure anywhere ends the run
// with the error report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "console/console.h"
#include "textio/text_files.h"

namespace tavrin {

// Start-up: hides the cursor. The tables themselves are constants (common/shared_tables.h).
void initSharedTables(Console& console);

// Reads the command tail, shows the banner, selects and classifies the input and, for a
// binary or text input, asks the settings. Nothing when the run ends without a mode (an
// empty input name, a refused binary script).
std::optional<Mode> chooseMode(Console& console, TextFiles& files,
                               const std::vector<std::string>& args, RunSettings& settings);

// Runs the whole program on args (the command-line arguments after the program name) and
// returns its exit status: 0 for every normal end, 1 after an error report.
int runProgram(Console& console, TextFiles& files, const std::vector<std::string>& args,
               bool screenIsTerminal);

}  // namespace tavrin
