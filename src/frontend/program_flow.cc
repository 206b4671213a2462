#include "frontend/program_flow.h"

#include <new>

#include "common/tavrin_error.h"
#include "encode/script_writer.h"
#include "extract/script_extractor.h"
#include "filter/message_filter.h"
#include "frontend/banner.h"
#include "frontend/classification.h"
#include "frontend/input_selection.h"
#include "frontend/settings_prompts.h"
#include "split/message_splitter.h"
#include "textio/error_report.h"

namespace tavrin {

namespace {

constexpr int kNormalExitStatus = 0;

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
      filterMessage(console, files, settings);
      break;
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

std::optional<Mode> chooseMode(Console& console, TextFiles& files,
                               const std::vector<std::string>& args, RunSettings& settings) {
  std::string tail = commandTail(args);
  showBanner(console);
  int64_t length = selectInputFile(console, files, tail, settings);
  if (length == 0) return std::nullopt;
  console.writeLine();
  deriveNames(settings);
  Mode found = classifyInput(files, length, settings);
  if (found == Mode::ExtractScript || found == Mode::FilterMessage) return found;
  return askRunSettings(console, found, length, settings);
}

int runProgram(Console& console, TextFiles& files, const std::vector<std::string>& args,
               bool screenIsTerminal) {
  try {
    try {
      initSharedTables(console);
      RunSettings settings;
      int status = kNormalExitStatus;
      if (std::optional<Mode> mode = chooseMode(console, files, args, settings)) {
        status = runMode(console, files, *mode, settings);
      }
      files.closeAll();
      return status;
    } catch (const std::bad_alloc&) {
      throw TavrinError(kOutOfStringSpace);
    }
  } catch (const TavrinError& error) {
    showErrorReport(console, error, screenIsTerminal);
    closeAfterFailure(files);
    return kErrorExitStatus;
  }
}

}  // namespace tavrin
