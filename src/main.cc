// Sets up the console and hands over to program flow.
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "console/output_channel.h"
#include "console/terminal.h"
#include "frontend/command_line.h"
#include "frontend/program_flow.h"
#include "textio/text_files.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The command line is read once, before the console: --help, --version and a refused
  // option are answered without the console or the banner.
  const tavrin::CommandLine line = [&] {
    tavrin::TextFiles files;
    return tavrin::readCommandLine(files, args, tavrin::localeIsUtf8());
  }();
  if (std::optional<int> status = tavrin::answerWithoutConsole(line)) return *status;
  // An ending signal unwinds to here: the files are closed on the way, then the console
  // writes out its last rows and restores the terminal, and the signal is raised again.
  const int status = tavrin::runOnPlatformConsole([&](tavrin::PlatformConsole& platform) {
    tavrin::TextFiles files;
    return tavrin::runProgram(*platform.console, files, line, platform.screenIsTerminal);
  });
  // A screen that could not be written (a full disk, a reader gone) fails the run, after
  // the files were finished as they would have been.
  if (const int error = tavrin::firstWriteFailure()) {
    const std::string report = tavrin::writeFailureLine(error);
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, report.data(), report.size());
    return 1;
  }
  return status;
}
