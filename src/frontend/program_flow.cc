#include "frontend/program_flow.h"

#include <new>

#include "common/tavrin_error.h"
#include "encode/script_writer.h"
#include "extract/script_extractor.h"
#include "filter/message_filter.h"
#include "frontend/banner.h"
#include "frontend/capture_proposal.h"
#include "frontend/classification.h"
#include "frontend/command_line.h"
#include "frontend/input_selection.h"
#include "frontend/mail_input.h"
#include "frontend/settings_prompts.h"
#include "split/message_splitter.h"
#include "textio/error_report.h"

namespace tavrin {

namespace {

// Runs one mode to its end and returns the exit status.
int runMode(Console& console, TextFiles& files, Mode mode, const RunSettings& settings) {
  switch (mode) {
    case Mode::EncodeBinary: {
      ScriptWriter writer(console, files, settings);
      beginScript(writer);
      encodeInput(writer);
      writeTrailer(writer);
      showSummary(writer);
      break;
    }
    case Mode::ExtractScript:
      return extractScript(console, files, settings);
    case Mode::FilterMessage:
      return filterMessage(console, files, settings);
    case Mode::WrapMessage:
      splitMessage(console, files, settings);
      break;
  }
  return kNormalExitStatus;
}

// Closes every file after a failure; a second failure while doing so changes nothing.
void closeAfterFailure(TextFiles& files) {
  try {
    files.closeAll();
  } catch (...) {
  }
}

}  // namespace

void initSharedTables(Console& console) { console.setCursorVisible(false); }

ModeChoice chooseMode(Console& console, TextFiles& files, const std::vector<std::string>& args,
                      RunSettings& settings) {
  return chooseMode(console, readCommandLine(files, args, console.utf8Text()), files, settings);
}

ModeChoice chooseMode(Console& console, const CommandLine& line, TextFiles& files,
                      RunSettings& settings) {
  if (line.action != CommandAction::Run) return {std::nullopt, commandLineStatus(line.action)};
  settings.answers = line.answers;
  settings.utf8Names = console.utf8Text();
  std::string tail = commandTail(line.words);
  showBanner(console);
  const InputSelection input = selectInputFile(console, files, tail, settings);
  if (input.length == 0) {
    return {std::nullopt, input.answersEnded ? kNothingDoneExitStatus : kNormalExitStatus};
  }
  console.writeLine();
  deriveNames(settings);
  Mode found = classifyInput(files, input.length, settings);
  const std::shared_ptr<MailInput> mail = readInputAsMail(files, settings);
  if (found == Mode::ExtractScript || found == Mode::FilterMessage) {
    if (!mail) return {found};
    // The capture the first bytes showed, found again in the text of the parts; a marker
    // that stood only in a header leaves the input to be read as it is.
    if (std::optional<Mode> inText = findInMailText(console, files, settings)) return {inText};
    readInputAsItIs(files, settings);
    return {found};
  }
  // Told how to write the file, the run does not look for a capture deeper in it.
  if (!settings.answers.script) {
    const DeepCapture deep = proposeDeepCapture(console, files, settings, mail.get());
    if (deep.refused) return {std::nullopt, kErrorExitStatus};
    if (deep.mode) return {deep.mode};
  }
  // Encoding and wrapping take the file's own bytes.
  if (mail) readInputAsItIs(files, settings);
  if (std::optional<Mode> mode = askRunSettings(console, found, input.length, settings)) {
    return {mode};
  }
  return {std::nullopt, kNothingDoneExitStatus};
}

namespace {

// The end step around the choice of mode and the mode itself: every file closed, and a
// failure anywhere shown with the error report.
template <class Choose>
int runChosen(Console& console, TextFiles& files, bool screenIsTerminal, Choose choose) {
  RunSettings settings;
  try {
    try {
      initSharedTables(console);
      const ModeChoice choice = choose(settings);
      int status = choice.status;
      if (choice.mode) status = runMode(console, files, *choice.mode, settings);
      files.closeAll();
      endMailInput(files);
      return status;
    } catch (const std::bad_alloc&) {
      throw TavrinError(kOutOfStringSpace);
    }
  } catch (const TavrinError& error) {
    // With --yes the run never waits for a key, "Hit any key" included.
    showErrorReport(console, error, screenIsTerminal && !settings.answers.yes);
    closeAfterFailure(files);
    endMailInput(files);
    return kErrorExitStatus;
  }
}

}  // namespace

int runProgram(Console& console, TextFiles& files, const std::vector<std::string>& args,
               bool screenIsTerminal) {
  return runChosen(console, files, screenIsTerminal, [&](RunSettings& settings) {
    return chooseMode(console, files, args, settings);
  });
}

int runProgram(Console& console, TextFiles& files, const CommandLine& line, bool screenIsTerminal) {
  return runChosen(console, files, screenIsTerminal, [&](RunSettings& settings) {
    return chooseMode(console, line, files, settings);
  });
}

}  // namespace tavrin
