// Sets up the console and hands over to program flow.
#include <memory>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "frontend/program_flow.h"
#include "textio/text_files.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::unique_ptr<tavrin::PlatformConsole> platform = tavrin::openPlatformConsole();
  int status;
  {
    tavrin::TextFiles files;
    status = tavrin::runProgram(*platform->console, files, args, platform->screenIsTerminal);
  }
  tavrin::closePlatformConsole(*platform);
  return status;
}
