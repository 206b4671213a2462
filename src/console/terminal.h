// The real console of the process: standard output drawn as a terminal (escape sequences,
// code-page-437 glyphs as UTF-8) or as a plain transcript when redirected; standard input
// read raw from a terminal or byte by byte from a pipe. Restores the terminal on every
// end, signals included.
#pragma once

#include <memory>

#include "console/console.h"

namespace tavrin {

struct PlatformConsole {
  PlatformConsole() = default;
  PlatformConsole(const PlatformConsole&) = delete;
  PlatformConsole& operator=(const PlatformConsole&) = delete;
  ~PlatformConsole();  // closes the console if that has not been done

  std::unique_ptr<ScreenSink> sink;
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<Console> console;
  bool screenIsTerminal = false;  // standard output is a terminal
};

// Sets up the terminal (raw keyboard, signal handlers) when there is one. The screen has
// the terminal's height when standard output is a terminal, 25 rows otherwise. The console
// is also closed at exit() when the program ends without closing it.
std::unique_ptr<PlatformConsole> openPlatformConsole();

// Final drawing and the terminal put back as it was found. Safe to call more than once.
void closePlatformConsole(PlatformConsole& platform);

}  // namespace tavrin
