// Sets up the console and hands over to program flow.
#include <optional>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "console/terminal.h"
#include "frontend/command_line.h"
#include "frontend/program_flow.h"
#include "textio/file_system.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The command line is read once, before the console: --help, --version and a refused
  // option are answered without the console or the banner.
  const tavrin::CommandLine line = [&] {
    const auto fs = tavrin::makePosixFileSystem();
    return tavrin::readCommandLine(*fs, args, tavrin::localeIsUtf8());
  }();
  if (std::optional<int> status = tavrin::answerWithoutConsole(line)) return *status;
  // An ending signal unwinds to here: the files are closed on the way, then the console
  // writes out its last rows and restores the terminal, and the signal is raised again.
  return tavrin::runOnPlatformConsole([&](tavrin::PlatformConsole& platform) {
    const auto fs = tavrin::makePosixFileSystem();
    return tavrin::runProgram(*platform.console, *fs, line, platform.screenIsTerminal);
  });
}
