// Sets up the console and hands over to program flow.
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "console/output_channel.h"
#include "console/terminal.h"
#include "frontend/command_line.h"
#include "frontend/input_selection.h"
#include "frontend/program_flow.h"
#include "frontend/run_record.h"
#include "textio/file_system.h"

namespace {

// Writes all of text on fd; false when the system refuses (the error number is in errno).
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The command line is read once, before the console: --help, --version and a refused
  // option are answered without the console or the banner.
  tavrin::CommandLine line = [&] {
    const auto fs = tavrin::makePosixFileSystem();
    return tavrin::readCommandLine(*fs, args, tavrin::localeIsUtf8());
  }();
  if (std::optional<int> status = tavrin::answerWithoutConsole(line)) return *status;
  // A quiet run never waits on a terminal: its prompts take their options or defaults,
  // while piped answers are still read.
  if (line.quiet && ::isatty(STDIN_FILENO) == 1) line.answers.yes = true;
  // Standard input that carries the data carries no answers.
  if (tavrin::namesStandardInput(tavrin::commandTail(line.words))) line.answers.yes = true;
  // Standard output carries the filtered text or the JSON object: the screen goes to
  // standard error.
  const int screenFd = tavrin::screenOnStandardError(line) ? STDERR_FILENO : STDOUT_FILENO;
  tavrin::RunRecord record;
  // An ending signal unwinds to here: the files are closed on the way, then the console
  // writes out its last rows and restores the terminal, and the signal is raised again.
  int status = tavrin::runOnPlatformConsole(
      [&](tavrin::PlatformConsole& platform) {
        const auto fs = tavrin::makePosixFileSystem();
        return tavrin::runProgram(*platform.console, *fs, line, platform.screenIsTerminal,
                                  line.json ? &record : nullptr);
      },
      screenFd, line.quiet);
  // A screen that could not be written (a full disk, a reader gone) fails the run, after
  // the files were finished as they would have been.
  if (const int error = tavrin::firstWriteFailure()) {
    writeAll(STDERR_FILENO, tavrin::writeFailureLine(error));
    status = 1;
  }
  if (line.json) {
    record.status = status;
    if (!writeAll(STDOUT_FILENO, tavrin::jsonObject(record))) {
      writeAll(STDERR_FILENO, tavrin::writeFailureLine(errno));
      status = 1;
    }
  }
  return status;
}
