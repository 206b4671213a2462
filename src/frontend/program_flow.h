// The spine of a run: start-up, the banner and the choice of input file and mode, the one
// mode that runs, and the end step that closes every file. A failure anywhere ends the run
// with the error report.
#pragma once

#include <memory>

#include <optional>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "console/console.h"
#include "frontend/command_line.h"
#include "frontend/input_list.h"
#include "frontend/run_record.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

#include "mail/mail_view.h"

namespace tavrin {

// Start-up: hides the cursor. The tables themselves are constants (common/shared_tables.h).
void initSharedTables(Console& console);

// A run that ends before any file was processed: the answers ended at the file-name prompt,
// or a binary script was refused as too large.
inline constexpr int kNothingDoneExitStatus = 1;
inline constexpr int kNormalExitStatus = 0;

struct ModeChoice {
  std::optional<Mode> mode;                   // nothing when the run ends without a mode
  int status = 0;                             // the exit status of a run that ends without a mode
  bool withoutPage1 = false;                  // ended on a script found without its page 1
  std::shared_ptr<MailInput> mail = nullptr;  // the input read as mail, for the mode to read
  std::optional<InputList> several = std::nullopt;  // the inputs, when several were read as one
  // Several inputs: the lines that name those holding only the other format, shown after
  // the mode's report.
  std::vector<std::string> leftOut = {};
};

// Reads the command line (options and the input name), shows the banner, selects and
// classifies the input and, for a binary or text input, asks the settings. A command line
// that is not a run (--help, --version, a bad option) ends at once with its status, with
// nothing shown: main answers those before the console is set up.
ModeChoice chooseMode(Console& console, FileSystem& fs, const std::vector<std::string>& args,
                      RunSettings& settings);
// The same for a command line already read (main reads it once, before the console).
ModeChoice chooseMode(Console& console, const CommandLine& line, FileSystem& fs,
                      RunSettings& settings);

// Runs the whole program on args (the command-line arguments after the program name) and
// returns its exit status: 0 for every normal end, 1 after an error report or when nothing
// was done.
int runProgram(Console& console, FileSystem& fs, const std::vector<std::string>& args,
               bool screenIsTerminal);
// The same for a command line already read; record, when given, gets the run's result
// (files written included), all but the exit status of a write error after the run.
int runProgram(Console& console, FileSystem& fs, const CommandLine& line, bool screenIsTerminal,
               RunRecord* record = nullptr);

}  // namespace tavrin
